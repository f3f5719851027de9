// Community page memory with a large friends list: the offscreen main window (1040 x 640, signed
// in) with 10,000 accepted friends in its friends model, on the library page; then the community
// page opened, scrolled from top to bottom and back; then the library page again. Resident memory
// (VmRSS after malloc_trim) at each step, and the friend row delegates alive on the community
// page at the top, the middle and the bottom of its scroll.
//   community_friends_memory_bench   prints the figures, then
//                                    "community_friends_memory_bench: ratio <growth MiB / 40>
//                                    (target <= 1.00)", the growth being the most the community
//                                    page held above the library page's memory.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench_support.h"
#include "bench_window.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "window_memory.h"

namespace ui = halvolauncher::ui;

namespace {

using halvobench::count_named;
using halvobench::find_named;
using halvobench::frame;

constexpr int kFriends = 10000;
constexpr double kTargetMiB = 40.0;
// Delegates alive at any scroll position: at most this many screens of rows.
constexpr int kRowsPerScreen = 640 / 60 + 1;

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  QQuickWindow* window = main.window();
  window->resize(1040, 640);
  main.set_logged_in(true);
  main.set_user_name("alice");
  main.set_current_page(0);
  main.show();
  auto model = std::make_shared<ui::RowModel<ui::FriendItem>>();
  model->set_rows(halvobench::many_friends(kFriends));
  main.side_panel().set_friends(model);
  main.side_panel().set_friends_count(kFriends);
  // The list as a finished sync leaves it: until then the page shows that it loads, no card.
  main.side_panel().set_friends_loaded(true);
  const double before = halvobench::settled_rss(window);

  main.set_current_page(2);
  QQuickItem* scroll = nullptr;
  for (int i = 0; i < 200 && scroll == nullptr; ++i) {
    frame(window);
    scroll = find_named(window->contentItem(), QStringLiteral("community_scroll"));
  }
  if (scroll == nullptr) {
    std::fprintf(stderr, "the community page did not open\n");
    return 1;
  }
  const double opened = halvobench::settled_rss(window);
  const double bottom =
      std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height());
  int most_rows = 0;
  std::vector<int> rows_at;
  for (const double at : {0.0, bottom / 2, bottom}) {
    scroll->setProperty("contentY", at);
    for (int i = 0; i < 3; ++i) frame(window);
    const int rows = count_named(window->contentItem(), QStringLiteral("community_friend_row"));
    rows_at.push_back(rows);
    most_rows = std::max(most_rows, rows);
  }
  scroll->setProperty("contentY", 0.0);
  const double scrolled = halvobench::settled_rss(window);

  main.set_current_page(0);
  for (int i = 0; i < 20; ++i) frame(window);
  const double left = halvobench::settled_rss(window);

  std::printf("%d friends, page content %.0f px high\n", kFriends, bottom + scroll->height());
  std::printf(
      "resident: library %.1f MiB, community opened %.1f MiB, after scrolling %.1f MiB, "
      "library again %.1f MiB\n",
      before, opened, scrolled, left);
  std::printf("friend rows alive: top %d, middle %d, bottom %d (target <= %d)\n", rows_at[0],
              rows_at[1], rows_at[2], 3 * kRowsPerScreen);
  const double growth = std::max({opened, scrolled}) - before;
  std::printf("growth on the community page: %.1f MiB; kept after leaving it: %.1f MiB\n", growth,
              left - before);
  const bool too_many = most_rows > 3 * kRowsPerScreen;
  if (too_many) std::printf("more rows than three screens hold\n");
  // A page that made no friend row measured no list.
  const bool none = std::find(rows_at.begin(), rows_at.end(), 0) != rows_at.end();
  if (none) std::printf("no friend row at some scroll position\n");
  return halvobench::report_ratio("community_friends_memory_bench", growth / kTargetMiB, "<=", 1.0,
                                  too_many || none);
}
