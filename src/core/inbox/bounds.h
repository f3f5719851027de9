#pragma once

// The bounds of the inbox records' texts (base/text_bounds.h), declared once beside the records
// and applied by every reader of them: the inbox calls' answers, the presence channel's
// notifications and announcements, the inbox store. A text is cut on a character boundary.
// Pure; any thread.

#include "base/text_bounds.h"
#include "core/inbox/records.h"

namespace halvolauncher::core::inbox {

inline void bound_texts(NotificationItem& item) {
  using namespace base::text_bounds;
  cut_in_place(item.id, kKey);
  cut_in_place(item.kind, kKey);
  cut_in_place(item.title, kInboxTitle);
  cut_in_place(item.body, kInboxBody);
  cut_in_place(item.actor_username, kName);
}

inline void bound_texts(AnnouncementItem& item) {
  using namespace base::text_bounds;
  cut_in_place(item.id, kKey);
  cut_in_place(item.title, kInboxTitle);
  cut_in_place(item.body, kInboxBody);
  cut_in_place(item.level, kKey);
  cut_in_place(item.game_id, kKey);
}

template <class Item>
void bound_texts(Page<Item>& page) {
  for (auto& item : page.items) bound_texts(item);
}

}  // namespace halvolauncher::core::inbox
