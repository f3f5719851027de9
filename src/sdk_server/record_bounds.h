#pragma once

// The texts of the SDK records and messages that come from the backend or from other users, cut
// to the bounds the launcher's own windows keep for them (ui::text_bounds: a name to the names
// bound, a chat message to the chat bound, an identifier to the key bound), on a character
// boundary. The SDK server cuts what it hands a game or the overlay host where it builds the
// reply or the push, and a job's answers (the stats jobs' among them) again before they are
// sent; the overlay host cuts again what it receives, since whatever answers on its
// SDK endpoint may send anything. Pure; any thread.

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "halvo_sdk/records.h"
#include "halvo_sdk/server_message.h"
#include "ui/text_bounds.h"

namespace halvolauncher::sdk_server {

inline void bound_texts(halvo_sdk::SdkUser& u) {
  using namespace ui::text_bounds;
  cut_in_place(u.id, kKey);
  cut_in_place(u.username, kName);
  cut_in_place(u.display_name, kName);
}

inline void bound_texts(halvo_sdk::SdkFriend& f) {
  using namespace ui::text_bounds;
  cut_in_place(f.user_id, kKey);
  cut_in_place(f.username, kName);
  cut_in_place(f.display_name, kName);
  cut_in_place(f.status, kKey);
  cut_in_place(f.game_id, kKey);
  cut_in_place(f.rich_presence, kRichPresence);
  cut_in_place(f.friendship, kKey);
}

inline void bound_texts(halvo_sdk::SdkChatMessage& m) {
  using namespace ui::text_bounds;
  cut_in_place(m.id, kKey);
  cut_in_place(m.sender_id, kKey);
  cut_in_place(m.sender_display_name, kName);
  cut_in_place(m.recipient_id, kKey);
  cut_in_place(m.content, kChatMessage);
  cut_in_place(m.created_at, kKey);
}

inline void bound_texts(halvo_sdk::SdkProfileComment& c) {
  using namespace ui::text_bounds;
  cut_in_place(c.id, kKey);
  cut_in_place(c.author_id, kKey);
  cut_in_place(c.author_username, kName);
  cut_in_place(c.author_display_name, kName);
  cut_in_place(c.content, kProfileText);
  cut_in_place(c.created_at, kKey);
}

inline void bound_texts(halvo_sdk::SdkProfile& p) {
  using namespace ui::text_bounds;
  cut_in_place(p.user_id, kKey);
  cut_in_place(p.username, kName);
  cut_in_place(p.display_name, kName);
  cut_in_place(p.avatar_url, kUrl);
  cut_in_place(p.bio, kProfileText);
  cut_in_place(p.country, kName);
  cut_in_place(p.status, kKey);
  cut_in_place(p.current_game_id, kKey);
  cut_in_place(p.rich_presence, kRichPresence);
  for (auto& f : p.mutual_friends) bound_texts(f);
  for (auto& f : p.friends) bound_texts(f);
  for (auto& c : p.comments) bound_texts(c);
}

// An achievement as the backend defines it: its name is shown as a notice's title line and its
// description as the notice's text.
inline void bound_texts(halvo_sdk::SdkAchievement& a) {
  using namespace ui::text_bounds;
  cut_in_place(a.api_name, kKey);
  cut_in_place(a.display_name, kName);
  cut_in_place(a.description, kNoticeText);
  cut_in_place(a.icon_url, kUrl);
}

// A stats answer's statistic names and achievement names. Two names that are equal once cut
// keep the first one's value.
inline void bound_texts(halvo_sdk::server::Stats& s) {
  using namespace ui::text_bounds;
  for (auto& name : s.achievements) cut_in_place(name, kKey);
  const bool within = std::all_of(s.stats.begin(), s.stats.end(), [](const auto& entry) {
    return base::text::character_prefix(entry.first, kKey).size() == entry.first.size();
  });
  if (within) return;
  std::map<std::string, double> cut;
  for (auto& [name, value] : s.stats) cut.emplace(ui::text_bounds::cut(name, kKey), value);
  s.stats = std::move(cut);
}

// Every text of a reply or a push that comes from the backend or from another user: the
// records, the stats answers (from the backend's achievement definitions and its stored
// statistics) and error texts. What the launcher makes itself (the overlay's endpoint and
// token, a join address) is kept.
inline void bound_texts(halvo_sdk::ServerMessage& message) {
  namespace sm = halvo_sdk::server;
  using namespace ui::text_bounds;
  std::visit(
      [](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, sm::Welcome>) {
          bound_texts(m.user);
        } else if constexpr (std::is_same_v<M, sm::Friends>) {
          for (auto& f : m.friends) bound_texts(f);
        } else if constexpr (std::is_same_v<M, sm::Profile>) {
          bound_texts(m.profile);
        } else if constexpr (std::is_same_v<M, sm::CommentAdded>) {
          bound_texts(m.comment);
        } else if constexpr (std::is_same_v<M, sm::ChatHistory>) {
          cut_in_place(m.user_id, kKey);
          for (auto& message : m.messages) bound_texts(message);
        } else if constexpr (std::is_same_v<M, sm::ChatSent> ||
                             std::is_same_v<M, sm::ChatReceived>) {
          bound_texts(m.message);
        } else if constexpr (std::is_same_v<M, sm::Error>) {
          cut_in_place(m.message, kNoticeText);
        } else if constexpr (std::is_same_v<M, sm::FriendPresence>) {
          cut_in_place(m.user_id, kKey);
          cut_in_place(m.status, kKey);
          cut_in_place(m.game_id, kKey);
          cut_in_place(m.rich_presence, kRichPresence);
        } else if constexpr (std::is_same_v<M, sm::Typing>) {
          cut_in_place(m.user_id, kKey);
        } else if constexpr (std::is_same_v<M, sm::Stats>) {
          bound_texts(m);
        } else if constexpr (std::is_same_v<M, sm::StatsStored>) {
          for (auto& a : m.unlocked) bound_texts(a);
        } else if constexpr (std::is_same_v<M, sm::AchievementUnlocked>) {
          bound_texts(m.achievement);
        } else if constexpr (std::is_same_v<M, sm::GameInvite>) {
          cut_in_place(m.from_username, kName);
          cut_in_place(m.game_id, kKey);
          cut_in_place(m.game_name, kGameName);
          cut_in_place(m.connect_string, kKey);
        } else if constexpr (std::is_same_v<M, sm::Rejected> ||
                             std::is_same_v<M, sm::FriendsChanged> ||
                             std::is_same_v<M, sm::JoinReady> || std::is_same_v<M, sm::OverlayUi> ||
                             std::is_same_v<M, sm::Pong>) {
          // Made by the launcher itself: nothing from outside to cut.
        } else {
          // A new message names its texts above, or says here that it has none.
          static_assert(sizeof(M) == 0, "bound_texts: a server message without its cut");
        }
      },
      message);
}

}  // namespace halvolauncher::sdk_server
