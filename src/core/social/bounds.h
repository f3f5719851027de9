#pragma once

// The bounds of the friends' and the chat's records' texts (base/text_bounds.h), declared once
// beside the records and applied by their readers (the friend list, the block list, a
// conversation's history), so that every view of them (the snapshot, the side panel's and the
// friends window's rows, the chats) gets them; the ids as the rows cut them, so that a row's id
// finds its entry. A text is cut on a character boundary. Pure; any thread.

#include <vector>

#include "base/text_bounds.h"
#include "core/presence/bounds.h"
#include "core/social/chat.h"
#include "core/social/friends.h"

namespace halvolauncher::core::social {

namespace friends {

inline void bound_texts(FriendEntry& e) {
  using namespace base::text_bounds;
  cut_in_place(e.user_id, kKey);
  cut_in_place(e.username, kName);
  cut_in_place(e.display_name, kName);
  cut_in_place(e.avatar_url, kUrl);
  cut_in_place(e.status, kKey);
  cut_in_place(e.current_game_id, kKey);
  cut_in_place(e.rich_presence, kRichPresence);
  cut_in_place(e.friendship_id, kKey);
  cut_in_place(e.friendship_status, kKey);
  cut_in_place(e.since, kKey);
}

inline void bound_texts(BlockedUser& b) {
  using namespace base::text_bounds;
  cut_in_place(b.user_id, kKey);
  cut_in_place(b.username, kName);
  cut_in_place(b.display_name, kName);
}

}  // namespace friends

namespace chat {

inline void bound_texts(ChatMessageDto& m) { presence::incoming::bound_texts(m); }

}  // namespace chat

template <class T>
void bound_texts(std::vector<T>& list) {
  for (auto& item : list) bound_texts(item);
}

}  // namespace halvolauncher::core::social
