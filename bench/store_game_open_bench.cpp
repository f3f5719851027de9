// Opening the store game page on the large game's catalog row in the offscreen main window (basic
// render loop): from the opener (id, sub-page, the catalog row copied into `store_game`) until
// the first frame with the catalog data is drawn, against the same page opened on a minimal
// catalog row (id, title, price) of the same catalog. The two alternate round by round, each run
// pinned to one CPU and counting the UI thread's CPU time; the page is made afresh each run, from
// the wishlist sub-page (the store home is not what is measured). The ratio is large / minimal.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "handlers/store/catalog.h"
#include "handlers/store/openers.h"
#include "store_game_page_bench.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
namespace sgp = store_game_page_bench;

namespace {

using halvobench::find_named;

constexpr int kRounds = 15;
constexpr const char* kMinimalId = "jogo-0";
// The large page's first frame may cost this many times the minimal page's (see README.md).
constexpr double kTarget = 3.5;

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
  ctx.main_window = main.as_weak();
  std::vector<hl::ui::StoreGameItem> rows;
  rows.push_back(store::build_game_page_view(sgp::large_game(), {}));
  for (int i = 0; i < 50; ++i) rows.push_back(sgp::small_row(i));
  const QString minimal_title = QString::fromStdString(rows[1].title);
  store::install_catalog(main.store(), ctx, std::move(rows));

  const QString large_title = QString::fromStdString(sgp::large_game().title);
  std::size_t first_frame_delegates = 0;
  std::size_t shown_delegates = 0;
  bool failed = false;
  // One run: the page made afresh on `id`, the opener and its first frame timed, then the title
  // that frame shows checked and the page's lists made.
  auto open = [&](const char* id, const QString& title, bool large) {
    return [&, id, game = hl::core::GameId(id), title, large](benchmark::State& state) {
      main.store().set_store_subpage(2);
      main.store().set_store_game(QVariantMap{});
      for (int i = 0; i < 2; ++i) sgp::frame(window);
      for (auto _ : state) {
        store::open_store_game(main.store(), ctx, game);
        sgp::frame(window);
      }
      QQuickItem* heading = find_named(window->contentItem(), "store_game_title");
      if (heading == nullptr || heading->property("text").toString() != title) {
        std::fprintf(stderr, "%s: the first frame does not show the game's title\n", id);
        failed = true;
      }
      if (large) first_frame_delegates = sgp::delegates(window).size();
      sgp::finish_loading(window);
      if (large) shown_delegates = sgp::delegates(window).size();
    };
  };
  const std::vector<halvobench::Contender> contenders = {
      {"open_large", open(sgp::kLargeId, large_title, true)},
      {"open_minimal", open(kMinimalId, minimal_title, false)},
  };
  const int rounds = halvobench::rounds_or(kRounds);
  const auto figures = halvobench::run_rounds(argc, argv, contenders, rounds);
  halvobench::print_header(rounds);
  std::printf("large game: %zu repeater delegates in the first frame, %zu once loaded\n",
              first_frame_delegates, shown_delegates);
  std::printf("open, large game:   %.2f ms\n", figures["open_large"] * 1e3);
  std::printf("open, minimal game: %.2f ms\n", figures["open_minimal"] * 1e3);
  return halvobench::report_ratio("store_game_open_bench",
                                  figures["open_large"] / figures["open_minimal"], "<=", kTarget,
                                  failed || figures.failed);
}
