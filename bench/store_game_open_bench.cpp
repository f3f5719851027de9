// Opening the store game page on the large game's catalog row in the offscreen main window (basic
// render loop): from the opener (id, sub-page, the catalog row copied into `store_game`) until
// the first frame with the catalog data is drawn, best of the rounds; the page is made afresh
// each round, from the wishlist sub-page (the store home is not what is measured).
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "bench_support.h"
#include "bench_window.h"
#include "handlers/store/catalog.h"
#include "handlers/store/openers.h"
#include "store_game_page_bench.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
namespace sgp = store_game_page_bench;

namespace {

using halvobench::find_named;

constexpr int kRounds = 15;

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  QQuickWindow* window = main.window();
  window->resize(1600, 900);
  main.show();
  main.set_current_page(0);
  QCoreApplication::processEvents();

  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  std::vector<hl::ui::StoreGameItem> rows;
  rows.push_back(store::build_game_page_view(sgp::large_game(), {}));
  for (int i = 0; i < 50; ++i) rows.push_back(sgp::small_row(i));
  store::install_catalog(main, ctx, std::move(rows));

  const QString title = QString::fromStdString(sgp::large_game().title);
  double best = 1e18;
  std::size_t first_frame_delegates = 0;
  std::size_t shown_delegates = 0;
  bool failed = false;
  for (int r = 0; r < kRounds; ++r) {
    main.set_store_subpage(2);
    main.set_store_game(QVariantMap{});
    for (int i = 0; i < 2; ++i) sgp::frame(window);
    const auto t0 = std::chrono::steady_clock::now();
    store::open_store_game(main, ctx, sgp::kLargeId);
    sgp::frame(window);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    QQuickItem* heading = find_named(window->contentItem(), "store_game_title");
    if (heading == nullptr || heading->property("text").toString() != title) {
      std::fprintf(stderr, "round %d: the first frame does not show the game's title\n", r);
      failed = true;
    }
    first_frame_delegates = sgp::delegates(window).size();
    sgp::finish_loading(window);
    shown_delegates = sgp::delegates(window).size();
  }

  std::printf(
      "large game: %zu repeater delegates in the first frame, %zu once loaded, rounds: %d\n",
      first_frame_delegates, shown_delegates, kRounds);
  std::printf("open: %.2f ms (target <= 30 ms)\n", best);
  return halvobench::report_ratio("store_game_open_bench", best / 30.0, "<=", 1.0, failed);
}
