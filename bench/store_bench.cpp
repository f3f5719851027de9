// The store's UI-thread figures over a generated 2,000-game catalog: the install (row build,
// models, categories, filter, carousel), one search keystroke (capture and re-filter, counting
// resets of the base model) and one wishlist toggle's redecoration. Best of the rounds, each set
// against a bare window's best frame drawn between the rounds; the last line is
// "store_bench: ratio <worst of figure / frame / limit> (target <= 1.00)".
#include <QAbstractItemModel>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "core/store/records.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "handlers/store/rows.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

namespace {

constexpr int kGames = 2000;
constexpr int kRounds = 15;

std::vector<hl::core::store::StoreGame> catalog() {
  static const char* genres[] = {"acao", "rpg", "indie", "corrida", "terror", "puzzle", "tiro"};
  std::vector<hl::core::store::StoreGame> games;
  for (int i = 0; i < kGames; ++i) {
    hl::core::store::StoreGame g;
    g.id = "game-" + std::to_string(i);
    g.title = "Jogo de Teste Número " + std::to_string(i);
    g.tagline = "Uma aventura gerada para medir a loja.";
    g.description = "# Título\nUm parágrafo **forte**.\n\n- item um\n- item dois";
    g.price_cents = (i % 5) * 1990;
    g.original_price_cents = g.price_cents * 2;
    g.discount_percent = i % 3 == 0 ? 50 : 0;
    g.is_featured = i % 200 == 0;
    g.visibility = i % 9 == 0 ? "coming_soon" : "public";
    g.screenshots = {"https://cdn.test/a.jpg", "", "https://cdn.test/b.jpg"};
    g.page.genres = {genres[i % 7], genres[(i + 3) % 7]};
    g.page.features = {"single_player", "achievements"};
    g.page.languages = {{"pt-BR", true, true, true}, {"en", true, false, true}};
    g.page.requirements.windows.minimum = {"Windows 10", "i5", "8 GB", "GTX 960", "20 GB", "", ""};
    g.requirements_min = "- 8 GB RAM\n* GPU";
    games.push_back(std::move(g));
  }
  return games;
}

// The best step of the rounds; each round also draws one frame of the bare window (first in odd
// rounds, last in even ones), whose best frame over all the rounds is the reference.
double best_frame_ms = 1e18;
template <class F>
double best_ms(halvobench::BareWindow& bare, F&& step) {
  double best = 1e18;
  for (int r = 0; r < kRounds; ++r) {
    if (r % 2) best_frame_ms = std::min(best_frame_ms, bare.frame_seconds() * 1e3);
    const auto t0 = std::chrono::steady_clock::now();
    step(r);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (r % 2 == 0) best_frame_ms = std::min(best_frame_ms, bare.frame_seconds() * 1e3);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const auto games = catalog();
  auto main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  ctx.main_window = main.as_weak();
  store::register_callbacks(main.store(), ctx);
  halvobench::BareWindow bare;
  if (!bare.ok()) return 1;

  const double install = best_ms(bare, [&](int round) {
    std::vector<hl::ui::StoreGameItem> rows;
    rows.reserve(games.size());
    const std::vector<std::string> owned{"game-" + std::to_string(round)};
    for (const auto& g : games) rows.push_back(store::build_game_page_view(g, owned));
    store::install_catalog(main.store(), ctx, std::move(rows));
  });

  int resets = 0;
  QObject::connect(main.store().get_store_games(), &QAbstractItemModel::modelReset,
                   [&] { ++resets; });
  const char* texts[] = {"j", "jo", "jog", "jogo 1", "jogo 12", "xyz", ""};
  const double keystroke = best_ms(bare, [&](int round) {
    main.store().state().set_store_search_text(QString::fromUtf8(texts[round % 7]));
    main.store().state().raise_store_filter_changed();
  });

  store::StoreDecorations d;
  d.fetched_at = std::chrono::steady_clock::now();
  const double redecorate = best_ms(bare, [&](int round) {
    d.wishlist = {"game-" + std::to_string(round * 7)};
    store::set_decorations(*ctx.areas->store->decorations.get(), d);
    store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
  });

  std::printf("games: %d, rounds: %d, base model resets: %d\n", kGames, kRounds, resets);
  // The former absolute targets (40, 4 and 2 ms) over the bare frame alone.
  const double f = best_frame_ms;
  const double install_limit = 40 / halvobench::kBareFrameAloneMs;
  const double keystroke_limit = 4 / halvobench::kBareFrameAloneMs;
  const double redecorate_limit = 2 / halvobench::kBareFrameAloneMs;
  std::printf("bare window frame: %.3f ms\n", f);
  std::printf("store_install: %.2f ms, %.2f frames (target <= %.1f)\n", install, install / f,
              install_limit);
  std::printf("store_search_keystroke: %.3f ms, %.3f frames (target <= %.1f)\n", keystroke,
              keystroke / f, keystroke_limit);
  std::printf("store_wishlist_redecoration: %.3f ms, %.3f frames (target <= %.1f)\n", redecorate,
              redecorate / f, redecorate_limit);
  const double worst = std::max({install / f / install_limit, keystroke / f / keystroke_limit,
                                 redecorate / f / redecorate_limit});
  return halvobench::report_ratio("store_bench", worst, "<=", 1.0, resets != 0);
}
