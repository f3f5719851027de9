// The friends window's memory with 10,000 friends: the row model filled as a sync leaves it, the
// window closed (the reference); then the window made and shown offscreen (340 x 600) with the
// rows, scrolled from top to bottom and back; then closed again. Resident memory (VmRSS after
// malloc_trim) at each step, and the friend rows alive at the top, the middle and the bottom.
//   friends_window_memory_bench   prints the figures, then
//                                 "friends_window_memory_bench: ratio <growth MiB / 30>
//                                 (target <= 1.00)", the growth being the most the open window
//                                 held above the closed one.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench_support.h"
#include "bench_window.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/friends_window.h"
#include "window_memory.h"

namespace ui = halvolauncher::ui;

namespace {

using halvobench::count_named;
using halvobench::find_named;
using halvobench::frame;

constexpr int kFriends = 10000;
constexpr double kTargetMiB = 30.0;
// Rows alive at any scroll position: at most this many screens of rows (60 px a row).
constexpr int kRowsPerScreen = 600 / 60 + 1;

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto model = std::make_shared<ui::RowModel<ui::FriendItem>>();
  model->set_rows(halvobench::many_friends(kFriends));
  // The QML engine and the module, as the launcher has them once its main window is up.
  {
    auto warm = ui::FriendsWindow::create();
    if (!warm) {
      std::fprintf(stderr, "%s\n", warm.error().chain().c_str());
      return 1;
    }
  }
  const double closed = halvobench::settled_rss(nullptr);

  std::optional<ui::FriendsWindow> win;
  {
    auto created = ui::FriendsWindow::create();
    if (!created) return 1;
    win.emplace(std::move(*created));
  }
  QQuickWindow* window = win->window();
  window->resize(340, 600);
  win->set_friends(model);
  win->set_friend_count(kFriends);
  win->show();
  const double opened = halvobench::settled_rss(window);
  QQuickItem* view = nullptr;
  for (int i = 0; i < 200 && view == nullptr; ++i) {
    frame(window);
    view = find_named(window->contentItem(), QStringLiteral("friend_rows"));
  }
  if (view == nullptr) {
    std::fprintf(stderr, "the friend list did not show\n");
    return 1;
  }
  std::vector<int> rows_at;
  for (const int index : {0, kFriends / 2, kFriends - 1}) {
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
    for (int i = 0; i < 3; ++i) frame(window);
    rows_at.push_back(count_named(window->contentItem(), QStringLiteral("friend_row_area")));
  }
  QMetaObject::invokeMethod(view, "positionViewAtBeginning");
  const double scrolled = halvobench::settled_rss(window);
  win->hide();
  win.reset();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const double after = halvobench::settled_rss(nullptr);

  std::printf("%d friends\n", kFriends);
  std::printf(
      "resident: window closed %.1f MiB, opened %.1f MiB, after scrolling %.1f MiB, closed "
      "again %.1f MiB\n",
      closed, opened, scrolled, after);
  const int most = *std::max_element(rows_at.begin(), rows_at.end());
  std::printf("friend rows alive: top %d, middle %d, bottom %d (target <= %d)\n", rows_at[0],
              rows_at[1], rows_at[2], 3 * kRowsPerScreen);
  const double growth = std::max(opened, scrolled) - closed;
  std::printf("growth with the window open: %.1f MiB (target <= %.0f MiB)\n", growth, kTargetMiB);
  const bool too_many = most > 3 * kRowsPerScreen;
  const bool none = std::find(rows_at.begin(), rows_at.end(), 0) != rows_at.end();
  if (too_many) std::printf("more rows than three screens hold\n");
  if (none) std::printf("no friend row at some scroll position\n");
  return halvobench::report_ratio("friends_window_memory_bench", growth / kTargetMiB, "<=", 1.0,
                                  too_many || none);
}
