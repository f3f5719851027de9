// The wishlist page over a generated 2,000-game catalog with 10 games on the wishlist: the time
// to create the page (the store sub-page switched to it, until its rows are laid out) and the
// number of row delegates it creates. Best of the rounds; the page is made afresh each round.
// The last line is "wishlist_bench: ratio <page / a bare window's best frame> (target <= limit)",
// the frames drawn between the rounds.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "handlers/store/catalog.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

namespace {

using halvobench::count_named;

constexpr int kGames = 2000;
constexpr int kWishlisted = 10;
constexpr int kRounds = 15;

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.window()->resize(1280, 800);
  main.show();
  main.set_current_page(0);
  QCoreApplication::processEvents();

  std::vector<hl::ui::StoreGameItem> rows;
  rows.reserve(kGames);
  for (int i = 0; i < kGames; ++i) {
    hl::ui::StoreGameItem r;
    r.id = "game-" + std::to_string(i);
    r.title = "Jogo de Teste Número " + std::to_string(i);
    r.tagline = "Uma aventura gerada para medir a lista de desejos.";
    r.price_cents = 4990;
    r.price_text = "R$ 49,90";
    r.release_date = "2025-01-01";
    r.wishlisted = i % (kGames / kWishlisted) == 7;
    rows.push_back(std::move(r));
  }
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  ctx.main_window = main.as_weak();
  store::install_catalog(main.store(), ctx, std::move(rows));
  QCoreApplication::processEvents();

  halvobench::BareWindow bare;
  if (!bare.ok()) return 1;
  double best = 1e18, best_frame = 1e18;
  int delegates = 0;
  for (int r = 0; r < kRounds; ++r) {
    // The reference frame first in odd rounds, last in even ones.
    if (r % 2) best_frame = std::min(best_frame, bare.frame_seconds() * 1e3);
    // From the game page's slot (the store home, with a card per released game, is not what is
    // measured).
    main.store().set_store_subpage(1);
    QCoreApplication::processEvents();
    const auto t0 = std::chrono::steady_clock::now();
    main.store().set_store_subpage(2);
    QCoreApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    delegates = count_named(main.window()->contentItem(), QStringLiteral("wishlist_row_card"));
    if (r % 2 == 0) best_frame = std::min(best_frame, bare.frame_seconds() * 1e3);
  }

  std::printf("games: %d, wishlisted: %d, rounds: %d, row delegates: %d (target == %d)\n", kGames,
              kWishlisted, kRounds, delegates, kWishlisted);
  // The former absolute target (20 ms) over the bare frame alone.
  const double limit = 20 / halvobench::kBareFrameAloneMs;
  std::printf("page: %.2f ms; bare window frame: %.3f ms\n", best, best_frame);
  return halvobench::report_ratio("wishlist_bench", best / best_frame, "<=", limit,
                                  delegates != kWishlisted);
}
