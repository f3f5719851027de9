// Installing an inventory into the main window while the profile page shows it: the UI thread's
// cost per row of a 1,000-item install (apply_inventory: the selection found again by id, one
// model, count and founder flag, then the event-loop turn in which the list takes the model)
// against a 100-item one. The rows are built beforehand, as the load and claim tasks do on the
// blocking pool. An item is selected, so the search by id runs. Best of the rounds.
//   inventory_install_bench   prints both figures, then
//   "inventory_install_bench: ratio <per-row 1,000 / per-row 100> (target <= 2)"; exit 0 when met.
#include <QGuiApplication>
#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "bench_window.h"
#include "handlers/inventory/inventory.h"
#include "inventory_bench_data.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace hl = halvolauncher;
namespace h = halvotest::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 25;

// Seconds per row of the best install of `count` rows.
double per_row(hl::ui::MainWindow& main, int count) {
  const auto rows = halvobench::inventory_rows(count);
  double best = 1e18;
  for (int round = 0; round < kRounds; ++round) {
    auto copy = rows;
    // The last row is selected, as a user who scrolled to it would have.
    main.profile().set_selected_inventory_index(count - 1);
    main.profile().set_inventory_item_selected(true);
    main.profile().set_selected_inventory_item(
        QVariantMap{{"id", QString::fromStdString(rows.back().id)}});
    const auto start = Clock::now();
    hl::handlers::inventory::apply_inventory(main.profile(), std::move(copy), count, false);
    QCoreApplication::processEvents();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best / count;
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
  main.set_current_page(3);
  QCoreApplication::processEvents();

  const double small = per_row(main, 100);
  const double large = per_row(main, 1000);
  std::printf("100 items: %.3f us per row\n", small * 1e6);
  std::printf("1,000 items: %.3f us per row\n", large * 1e6);
  if (h::find_item(main.window(), "inventory_list") == nullptr)
    std::printf("the inventory list was not shown\n");
  return halvobench::report_ratio("inventory_install_bench", large / small, "<=", 2,
                                  h::find_item(main.window(), "inventory_list") == nullptr);
}
