// Opening the profile page (page 3) of the offscreen main window with 1,000 inventory items
// against 10: the time from the page switch until the inventory list has laid out its rows, and
// the row delegates the list creates, against the rows its height shows plus its cache buffer.
// The page is made afresh each round (page 1, then 3). Best of the rounds.
//   profile_page_bench   prints the figures, then
//   "profile_page_bench: ratio <1,000 / 10> (target <= 2)"; exit 0 when that holds and the
//   delegates stay within the visible rows and the cache.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_support.h"
#include "bench_window.h"
#include "handlers/inventory/inventory.h"
#include "inventory_bench_data.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace h = halvotest::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 15;
constexpr double kRowHeight = 48;
constexpr double kRowSpacing = 8;

struct Opening {
  double ms = 1e18;
  int delegates = 0;
  int bound = 0;
};

Opening open_page(hl::ui::MainWindow& main, int items) {
  hl::handlers::inventory::apply_inventory(main.profile(), halvobench::inventory_rows(items), items,
                                           false);
  Opening best;
  for (int round = 0; round < kRounds; ++round) {
    main.set_current_page(1);
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    main.set_current_page(3);
    QQuickItem* list = nullptr;
    while (true) {
      QCoreApplication::processEvents();
      list = h::find_item(main.window(), "inventory_list");
      if (list != nullptr && !h::find_items(list, "inventory_item_row").isEmpty()) break;
    }
    best.ms =
        std::min(best.ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    best.delegates = static_cast<int>(h::find_items(list, "inventory_item_row").size());
    const double reach = list->height() + 2 * list->property("cacheBuffer").toDouble();
    best.bound = static_cast<int>(std::ceil(reach / (kRowHeight + kRowSpacing))) + 1;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.window()->resize(1280, 900);
  main.show();
  halvobench::sign_in_own_profile(main);
  QCoreApplication::processEvents();

  const Opening small = open_page(main, 10);
  const Opening large = open_page(main, 1000);
  std::printf("10 items: %.2f ms, %d row delegates\n", small.ms, small.delegates);
  std::printf("1,000 items: %.2f ms, %d row delegates (visible rows and cache: at most %d)\n",
              large.ms, large.delegates, large.bound);
  const bool within = large.delegates <= large.bound;
  if (!within) std::printf("the list created more delegates than it shows and caches\n");
  return halvobench::report_ratio("profile_page_bench", large.ms / small.ms, "<=", 2, !within);
}
