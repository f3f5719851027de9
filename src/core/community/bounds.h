#pragma once

// The bounds of a profile answer's texts (base/text_bounds.h), declared once beside the records
// and applied by their readers (a profile fetched, saved, or a comment posted), so that every
// view of them (the profile page, the overlay's profile window, the SDK's profile answer) gets
// them. A text is cut on a character boundary. Pure; any thread.

#include "base/text_bounds.h"
#include "core/community/profile.h"

namespace halvolauncher::core::community {

inline void bound_texts(FullProfileFriend& f) {
  using namespace base::text_bounds;
  cut_in_place(f.user_id, kKey);
  cut_in_place(f.username, kName);
  cut_in_place(f.display_name, kName);
  cut_in_place(f.avatar_url, kUrl);
  cut_in_place(f.status, kKey);
  cut_in_place(f.current_game_id, kKey);
  cut_in_place(f.rich_presence, kRichPresence);
}

inline void bound_texts(FullProfileComment& c) {
  using namespace base::text_bounds;
  cut_in_place(c.id, kKey);
  cut_in_place(c.author_id, kKey);
  cut_in_place(c.author_username, kName);
  cut_in_place(c.author_display_name, kName);
  cut_in_place(c.author_avatar_url, kUrl);
  cut_in_place(c.content, kProfileText);
  cut_in_place(c.created_at, kKey);
}

inline void bound_texts(FullProfileData& p) {
  using namespace base::text_bounds;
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
  for (auto& f : p.friends) bound_texts(f);
  for (auto& f : p.mutual_friends) bound_texts(f);
  for (auto& c : p.comments) bound_texts(c);
  for (auto& g : p.recent_games) {
    cut_in_place(g.game_id, kKey);
    cut_in_place(g.title, kGameName);
    cut_in_place(g.last_played_at, kKey);
  }
}

}  // namespace halvolauncher::core::community
