#pragma once

// A profile answer's texts cut to the bounds of the places that show them (the profile page, the
// overlay's profile window), before the answer leaves the thread that fetched it. Pure; any
// thread.

#include "core/community/profile.h"
#include "ui/text_bounds.h"

namespace halvolauncher::ui {

inline void bound_profile_texts(core::community::FullProfileFriend& f) {
  using namespace text_bounds;
  cut_in_place(f.user_id, kKey);
  cut_in_place(f.username, kName);
  cut_in_place(f.display_name, kName);
  cut_in_place(f.avatar_url, kUrl);
  cut_in_place(f.status, kKey);
  cut_in_place(f.current_game_id, kKey);
  cut_in_place(f.rich_presence, kRichPresence);
}

inline void bound_profile_texts(core::community::FullProfileData& p) {
  using namespace text_bounds;
  cut_in_place(p.id, kKey);
  cut_in_place(p.username, kName);
  cut_in_place(p.email, kKey);
  cut_in_place(p.display_name, kName);
  cut_in_place(p.avatar_url, kUrl);
  cut_in_place(p.bio, kProfileText);
  cut_in_place(p.country, kName);
  cut_in_place(p.status, kKey);
  cut_in_place(p.current_game_id, kKey);
  cut_in_place(p.rich_presence, kRichPresence);
  for (auto& f : p.friends) bound_profile_texts(f);
  for (auto& f : p.mutual_friends) bound_profile_texts(f);
  for (auto& c : p.comments) {
    cut_in_place(c.id, kKey);
    cut_in_place(c.author_id, kKey);
    cut_in_place(c.author_username, kName);
    cut_in_place(c.author_display_name, kName);
    cut_in_place(c.author_avatar_url, kUrl);
    cut_in_place(c.content, kProfileText);
    cut_in_place(c.created_at, kKey);
  }
  for (auto& g : p.recent_games) {
    cut_in_place(g.game_id, kKey);
    cut_in_place(g.title, kGameName);
    cut_in_place(g.last_played_at, kKey);
  }
}

}  // namespace halvolauncher::ui
