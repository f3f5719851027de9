#pragma once

// The bounds of the presence notifications' texts (base/text_bounds.h), declared once beside the
// records and applied by their reader (read_notification), so that every subscriber of the
// presence channel gets them: the games' copy, the bridge, the friends, the store, the inbox. What
// the launcher only checks and hands on (an invitation's address, a signal's payload) is kept
// whole. A text is cut on a character boundary. Pure; any thread.

#include <type_traits>
#include <variant>

#include "base/text_bounds.h"
#include "core/inbox/bounds.h"
#include "core/presence/messages.h"

namespace halvolauncher::core::presence {

namespace incoming {

inline void bound_texts(DirectMessage& m) {
  using namespace base::text_bounds;
  cut_in_place(m.id, kKey);
  cut_in_place(m.sender_id, kKey);
  cut_in_place(m.sender_username, kName);
  cut_in_place(m.sender_display_name, kName);
  cut_in_place(m.sender_avatar_letter, kLetter);
  cut_in_place(m.recipient_id, kKey);
  cut_in_place(m.content, kChatMessage);
  cut_in_place(m.created_at, kKey);
}

}  // namespace incoming

inline void bound_texts(WsServerNotification& n) {
  using namespace base::text_bounds;
  std::visit(
      [](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, incoming::GameInvite>) {
          cut_in_place(m.from_user_id, kKey);
          cut_in_place(m.from_username, kName);
          cut_in_place(m.game_id, kKey);
          cut_in_place(m.game_name, kGameName);
          cut_in_place(m.sent_at, kKey);
        } else if constexpr (std::is_same_v<T, incoming::PresenceUpdate>) {
          cut_in_place(m.user_id, kKey);
          cut_in_place(m.username, kName);
          cut_in_place(m.status, kKey);
          cut_in_place(m.current_game_id, kKey);
          cut_in_place(m.rich_presence, kRichPresence);
        } else if constexpr (std::is_same_v<T, incoming::FriendRequestReceived>) {
          cut_in_place(m.friendship_id, kKey);
          cut_in_place(m.from_user_id, kKey);
          cut_in_place(m.from_username, kName);
          cut_in_place(m.from_display_name, kName);
          cut_in_place(m.from_avatar_url, kUrl);
          cut_in_place(m.sent_at, kKey);
        } else if constexpr (std::is_same_v<T, incoming::FriendRequestAccepted>) {
          cut_in_place(m.friendship_id, kKey);
          cut_in_place(m.by_user_id, kKey);
          cut_in_place(m.by_username, kName);
          cut_in_place(m.by_display_name, kName);
          cut_in_place(m.by_avatar_url, kUrl);
          cut_in_place(m.accepted_at, kKey);
        } else if constexpr (std::is_same_v<T, incoming::DirectMessage>) {
          incoming::bound_texts(m);
        } else if constexpr (std::is_same_v<T, incoming::UserTyping>) {
          cut_in_place(m.sender_id, kKey);
        } else if constexpr (std::is_same_v<T, incoming::Notification>) {
          inbox::bound_texts(m.notification);
        } else if constexpr (std::is_same_v<T, incoming::Announcement>) {
          inbox::bound_texts(m.announcement);
        } else if constexpr (std::is_same_v<T, incoming::Error>) {
          cut_in_place(m.message, kNoticeText);
        }
      },
      n);
}

}  // namespace halvolauncher::core::presence
