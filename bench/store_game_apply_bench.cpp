// The store game page open on the large game in the offscreen main window (basic render loop):
// the UI-thread cost of applying one arriving picture, the wishlist decoration and the details
// record to the window's `store_game` (the write, the bindings it wakes, then one frame drawn),
// best of the rounds for each; and the delegates of the description, requirement, feature,
// language and link repeaters that these writes create or destroy (none may be).
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "bench_support.h"
#include "bench_window.h"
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

constexpr int kRounds = 15;

QImage picture(QColor colour) {
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 1280, 720);
  g.setColorAt(0, colour);
  g.setColorAt(1, Qt::black);
  p.fillRect(image.rect(), g);
  return image;
}

struct Figure {
  const char* name;
  double best_ms = 1e18;
  int created = 0;
  int destroyed = 0;
};

// Times one write and its frame, and counts the repeaters' delegates it made or destroyed.
void measure(QQuickWindow* window, Figure& figure, const std::function<void()>& write) {
  sgp::frame(window);
  const auto before = sgp::delegates(window);
  int destroyed = 0;
  std::vector<QMetaObject::Connection> links;
  for (QQuickItem* item : before)
    links.push_back(QObject::connect(item, &QObject::destroyed, [&destroyed] { ++destroyed; }));
  const auto t0 = std::chrono::steady_clock::now();
  write();
  sgp::frame(window);
  const auto t1 = std::chrono::steady_clock::now();
  for (auto& link : links) QObject::disconnect(link);
  const auto after = sgp::delegates(window);
  figure.best_ms =
      std::min(figure.best_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
  figure.destroyed += destroyed;
  figure.created += static_cast<int>(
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
  auto game = sgp::large_game();
  std::vector<hl::ui::StoreGameItem> rows;
  rows.push_back(store::build_game_page_view(game, {}));
  for (int i = 0; i < 50; ++i) rows.push_back(sgp::small_row(i));
  store::install_catalog(main, ctx, std::move(rows));
  store::open_store_game(main, ctx, sgp::kLargeId);
  sgp::finish_loading(main.window());
  const auto shown = sgp::delegates(main.window());

  const QImage pictures[2] = {picture("#1e3a8a"), picture("#7c2d12")};
  Figure picture_figure{"picture"};
  Figure decoration_figure{"decoration"};
  Figure details_figure{"details"};
  for (int r = 0; r < kRounds; ++r) {
    const auto which =
        r % 2 == 0 ? images::StorePicture::banner : images::StorePicture::screenshot_2;
    measure(main.window(), picture_figure,
            [&] { images::apply_store_picture(main, sgp::kLargeId, which, pictures[r % 2]); });
    measure(main.window(), decoration_figure, [&] {
      store::StoreDecorations record;
      if (r % 2 == 0) record.wishlist.insert(sgp::kLargeId);
      record.review_labels[sgp::kLargeId] = r % 2 == 0 ? "Muito positivas" : "Positivas";
      store::set_decorations(std::move(record));
      store::redecorate_store_rows(main);
    });
    // A details answer that differs from what the page shows (its price changed meanwhile),
    // built where the launcher builds it, off the UI thread.
    game.price_cents = r % 2 == 0 ? 8990 : 9990;
    const auto row = store::build_store_game_row(game, {});
    const auto record = hl::ui::row_map(row);
    measure(main.window(), details_figure,
            [&] { store::apply_store_game_row(main, ctx, row, record); });
  }

  std::printf("large game: %zu repeater delegates on the page, rounds: %d\n", shown.size(),
              kRounds);
  double worst = 0;
  int changed = 0;
  for (const Figure* f : {&picture_figure, &decoration_figure, &details_figure}) {
    std::printf("%s: %.3f ms, delegates created %d, destroyed %d (target <= 2 ms, 0 created)\n",
                f->name, f->best_ms, f->created, f->destroyed);
    worst = std::max(worst, f->best_ms);
    changed += f->created + f->destroyed;
  }
  if (changed != 0) std::printf("the writes re-created %d delegates (target 0)\n", changed);
  return halvobench::report_ratio("store_game_apply_bench", worst / 2.0, "<=", 1.0,
                                  shown.empty() || changed != 0);
}
