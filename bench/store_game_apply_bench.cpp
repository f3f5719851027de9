// The store game page open on the large game in the offscreen main window (basic render loop):
// the UI-thread cost of applying one arriving picture, the wishlist decoration and the details
// record to the window's `store_game` (the write, the bindings it wakes, then one frame drawn),
// against the same writes to the same page open on a minimal game (id, title, price, banner and
// screenshots). The contenders alternate round by round, each run pinned to one CPU and counting
// the UI thread's CPU time; the ratio is the slowest large write over the slowest minimal one. Also
// the delegates of the description, requirement, feature, language and link repeaters that the
// large page's writes create or destroy (none may be).
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "handlers/images/images.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/details.h"
#include "handlers/store/openers.h"
#include "store_game_page_bench.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
namespace images = halvolauncher::handlers::images;
namespace sgp = store_game_page_bench;

namespace {

constexpr int kRounds = 31;

QImage picture(QColor colour) {
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 1280, 720);
  g.setColorAt(0, colour);
  g.setColorAt(1, Qt::black);
  p.fillRect(image.rect(), g);
  return image;
}

// The large page's writes may cost this many times the minimal page's (see README.md).
constexpr double kTarget = 5.0;

hl::core::store::StoreGame minimal_game() {
  hl::core::store::StoreGame g;
  g.id = "jogo-minimo";
  g.title = "Jogo Mínimo";
  g.price_cents = 1990;
  g.banner_url = "https://cdn.halvo.test/minimo/banner.png";
  for (int i = 1; i <= 4; ++i)
    g.screenshots.push_back("https://cdn.halvo.test/minimo/" + std::to_string(i) + ".png");
  return g;
}

struct Changes {
  int created = 0;
  int destroyed = 0;
};

// Times one write and its frame, and counts the repeaters' delegates it made or destroyed.
void measure(benchmark::State& state, QQuickWindow* window, Changes& changes,
             const std::function<void()>& write) {
  sgp::frame(window);
  const auto before = sgp::delegates(window);
  int destroyed = 0;
  std::vector<QMetaObject::Connection> links;
  for (QQuickItem* item : before)
    links.push_back(QObject::connect(item, &QObject::destroyed, [&destroyed] { ++destroyed; }));
  for (auto _ : state) {
    write();
    sgp::frame(window);
  }
  for (auto& link : links) QObject::disconnect(link);
  const auto after = sgp::delegates(window);
  changes.destroyed += destroyed;
  changes.created += static_cast<int>(
      std::ranges::count_if(after, [&before](QQuickItem* item) { return !before.contains(item); }));
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.window()->resize(1600, 900);
  main.show();
  main.set_current_page(0);
  QCoreApplication::processEvents();

  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  ctx.main_window = main.as_weak();
  auto large = sgp::large_game();
  auto minimal = minimal_game();
  std::vector<hl::ui::StoreGameItem> rows;
  rows.push_back(store::build_game_page_view(large, {}));
  rows.push_back(store::build_game_page_view(minimal, {}));
  for (int i = 0; i < 50; ++i) rows.push_back(sgp::small_row(i));
  store::install_catalog(main.store(), ctx, std::move(rows));
  store::open_store_game(main.store(), ctx, hl::core::GameId(sgp::kLargeId));
  sgp::finish_loading(main.window());
  const auto shown = sgp::delegates(main.window());
  std::string open_id = sgp::kLargeId;

  images::PicturesWork loaders;
  const QImage pictures[2] = {picture("#1e3a8a"), picture("#7c2d12")};
  Changes large_changes;
  Changes minimal_changes;
  // Counts each contender's runs: the writes alternate their content run by run.
  std::map<std::string, int> runs;
  auto contender = [&](const char* kind, hl::core::store::StoreGame& game) {
    const bool is_large = &game == &large;
    return [&, kind, is_large](benchmark::State& state) {
      auto& g = is_large ? large : minimal;
      if (open_id != g.id) {
        store::open_store_game(main.store(), ctx, hl::core::GameId(g.id));
        sgp::finish_loading(main.window());
        open_id = g.id;
      }
      const int r = runs[std::string(kind) + (is_large ? "_large" : "_minimal")]++;
      Changes& changes = is_large ? large_changes : minimal_changes;
      const std::string kind_name = kind;
      if (kind_name == "picture") {
        const auto which =
            r % 2 == 0 ? store::StorePicture::banner : store::StorePicture::screenshot_2;
        measure(state, main.window(), changes,
                [&] { loaders.apply_store_picture(main.as_weak(), g.id, which, pictures[r % 2]); });
      } else if (kind_name == "decoration") {
        measure(state, main.window(), changes, [&] {
          store::StoreDecorations record;
          if (r % 2 == 0) record.wishlist.insert(g.id);
          record.review_labels[g.id] = r % 2 == 0 ? "Muito positivas" : "Positivas";
          store::set_decorations(*ctx.areas->store->decorations.get(), std::move(record));
          store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
        });
      } else {
        // A details answer that differs from what the page shows (its price changed meanwhile),
        // built where the launcher builds it, off the UI thread.
        g.price_cents = r % 2 == 0 ? g.price_cents - 1000 : g.price_cents + 1000;
        const auto row = store::build_store_game_row(*ctx.areas->store->decorations.get(), g, {});
        const auto record = hl::ui::row_map(row);
        measure(state, main.window(), changes,
                [&] { store::apply_store_game_row(main.store(), ctx, row, record); });
      }
    };
  };
  const char* kinds[] = {"picture", "decoration", "details"};
  std::vector<halvobench::Contender> contenders;
  for (const char* kind : kinds)
    contenders.push_back({std::string(kind) + "_large", contender(kind, large)});
  for (const char* kind : kinds)
    contenders.push_back({std::string(kind) + "_minimal", contender(kind, minimal)});
  const int rounds = halvobench::rounds_or(kRounds);
  const auto figures = halvobench::run_rounds(argc, argv, contenders, rounds);
  halvobench::print_header(rounds);

  std::printf("large game: %zu repeater delegates on the page\n", shown.size());
  double slowest_large = 0;
  double slowest_minimal = 0;
  for (const char* kind : kinds) {
    const std::string k = kind;
    const double l = figures[k + "_large"], m = figures[k + "_minimal"];
    std::printf("%-10s large %.3f ms, minimal %.3f ms: %.2f\n", kind, l * 1e3, m * 1e3, l / m);
    slowest_large = std::max(slowest_large, l);
    slowest_minimal = std::max(slowest_minimal, m);
  }
  std::printf("slowest: large %.3f ms, minimal %.3f ms\n", slowest_large * 1e3,
              slowest_minimal * 1e3);
  std::printf("large page: delegates created %d, destroyed %d (target 0)\n", large_changes.created,
              large_changes.destroyed);
  const int changed = large_changes.created + large_changes.destroyed;
  return halvobench::report_ratio("store_game_apply_bench", slowest_large / slowest_minimal,
                                  "<=", kTarget, figures.failed || shown.empty() || changed != 0);
}
