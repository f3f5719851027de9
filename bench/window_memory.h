#pragma once

// The memory benchmarks' window helpers: the settled resident memory and a large friend list.

#include <QQuickWindow>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench_support.h"
#include "bench_window.h"
#include "ui/friend_item.h"

namespace halvobench {

// The resident memory in MiB once `window` (if any) has drawn three frames and the allocator has
// given back what it can.
inline double settled_rss(QQuickWindow* window) {
  if (window)
    for (int i = 0; i < 3; ++i) frame(window);
  malloc_trim(0);
  return rss_mib();
}

// `n` accepted friends as the friends lists show them: a third online, a third in a game with a
// rich presence, a third offline; every seventh with two unread messages.
inline std::vector<halvolauncher::ui::FriendItem> many_friends(int n) {
  std::vector<halvolauncher::ui::FriendItem> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    halvolauncher::ui::FriendItem f;
    f.user_id = "user-" + std::to_string(i);
    f.username = "friend" + std::to_string(i);
    f.display_name = "Amigo Número " + std::to_string(i);
    f.avatar_letter = "A";
    f.status = i % 3 == 0 ? "online" : i % 3 == 1 ? "in_game" : "offline";
    f.current_game_id = i % 3 == 1 ? "stonewake" : "";
    f.current_game_title = i % 3 == 1 ? "Stonewake" : "";
    f.rich_presence = i % 3 == 1 ? "Hospedando um mundo" : "";
    f.friendship_status = "accepted";
    f.friendship_id = "fr-" + std::to_string(i);
    f.unread_count = i % 7 == 0 ? 2 : 0;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace halvobench
