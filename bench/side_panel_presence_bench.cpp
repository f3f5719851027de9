// The friends side panel, open in the offscreen main window, under a burst of presence updates:
// the UI thread's cost of one update (the friend's row changed in place in the persistent model,
// the bindings it wakes, then one frame: polish, layout and render) with 1,000 friends in the
// panel against 10; and the row delegates the burst creates (none: only rows change).
//   side_panel_presence_bench   prints both figures and the delegates made, then
//   "side_panel_presence_bench: ratio <1,000 / 10> (target <= 2.00)"; exit 0 when met and the
//   burst created no delegate.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace ui = halvolauncher::ui;
using Clock = std::chrono::steady_clock;

namespace {

using halvobench::frame;

constexpr int kBurst = 100;
constexpr int kRounds = 7;
// The updates go to the rows at the top of the list, the ones on screen in both cases.
constexpr int kTouched = 10;

void collect_named(QQuickItem* item, const QString& name, std::set<QQuickItem*>& out) {
  if (item->objectName() == name) out.insert(item);
  for (QQuickItem* child : item->childItems()) collect_named(child, name, out);
}

std::set<QQuickItem*> rows_of(const ui::MainWindow& main) {
  std::set<QQuickItem*> out;
  collect_named(main.window()->contentItem(), QStringLiteral("friend_row"), out);
  return out;
}

std::vector<ui::FriendItem> friends(int n) {
  std::vector<ui::FriendItem> out;
  for (int i = 0; i < n; ++i) {
    ui::FriendItem f;
    f.user_id = "user-" + std::to_string(i);
    f.username = "friend" + std::to_string(i);
    f.display_name = "Amigo " + std::to_string(i);
    f.avatar_letter = "A";
    f.status = "online";
    f.friendship_status = "accepted";
    f.friendship_id = "fr-" + std::to_string(i);
    out.push_back(std::move(f));
  }
  return out;
}

struct Figure {
  double per_update = std::numeric_limits<double>::max();  // seconds
  int new_delegates = 0;
  int delegates = 0;
};

Figure measure(const ui::MainWindow& main, ui::RowModel<ui::FriendItem>& model, int n) {
  model.set_rows(friends(n));
  for (int i = 0; i < 3; ++i) frame(main.window());
  Figure f;
  for (int round = 0; round < kRounds; ++round) {
    const auto before = rows_of(main);
    const auto start = Clock::now();
    for (int k = 0; k < kBurst; ++k) {
      const std::size_t i = static_cast<std::size_t>(k % kTouched);
      auto row = model.at(i);
      const bool playing = (round * kBurst + k) % 2 == 0;
      row.status = playing ? "in_game" : "away";
      row.current_game_id = playing ? "stonewake" : "";
      row.current_game_title = playing ? "Stonewake Saga" : "";
      model.set_row(i, std::move(row));
      frame(main.window());
    }
    const double per = std::chrono::duration<double>(Clock::now() - start).count() / kBurst;
    f.per_update = std::min(f.per_update, per);
    const auto after = rows_of(main);
    for (auto* r : after) f.new_delegates += before.contains(r) ? 0 : 1;
    f.delegates = static_cast<int>(after.size());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.window()->resize(1280, 800);
  main.show();
  auto model = std::make_shared<ui::RowModel<ui::FriendItem>>();
  main.set_logged_in(true);
  main.set_user_name("alice");
  main.side_panel().set_friends(model);
  main.side_panel().set_side_panel_view(0);
  main.side_panel().set_friends_panel_visible(true);
  frame(main.window());

  const Figure small = measure(main, *model, 10);
  const Figure large = measure(main, *model, 1000);
  std::printf("10 friends: %.1f us per update, %d row delegates, %d made by the bursts\n",
              small.per_update * 1e6, small.delegates, small.new_delegates);
  std::printf("1,000 friends: %.1f us per update, %d row delegates, %d made by the bursts\n",
              large.per_update * 1e6, large.delegates, large.new_delegates);
  const bool made = small.new_delegates + large.new_delegates > 0;
  if (made) std::printf("the bursts made row delegates (target: none)\n");
  return halvobench::report_ratio("side_panel_presence_bench", large.per_update / small.per_update,
                                  "<=", 2.0, made);
}
