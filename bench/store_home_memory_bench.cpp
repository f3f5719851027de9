// Store home memory: the offscreen main window's store home (1280 x 800) with a 20-game catalog
// and then with a 2,000-game catalog, no pictures: resident memory after each install (VmRSS
// after malloc_trim, the list scrolled from top to bottom and back first, so that every kind of
// delegate has been made), and the all-games row and release card delegates alive at each
// position of the scroll against three times what the view shows.
//   store_home_memory_bench   prints both figures and the delegate counts, then
//                             "store_home_memory_bench: ratio <growth MiB / 50> (target <= 1.00)"
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QtQuickTest/quicktest.h>
#include <malloc.h>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "handlers/store/catalog.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

namespace {

using halvobench::find_named;

constexpr int kSmall = 20;
constexpr int kLarge = 2000;
constexpr double kTargetMiB = 50.0;

using halvobench::rss_mib;

std::vector<hl::ui::StoreGameItem> catalog(int count) {
  std::vector<hl::ui::StoreGameItem> rows;
  for (int i = 0; i < count; ++i) {
    hl::ui::StoreGameItem r;
    r.id = "game-" + std::to_string(i);
    r.title = "Jogo de Teste Número " + std::to_string(i);
    r.tagline = "Uma aventura gerada para medir a loja.";
    r.genres = {i % 3 == 0 ? "RPG" : i % 3 == 1 ? "Ação" : "Estratégia"};
    r.genres_text = r.genres.front();
    r.price_cents = 4990;
    r.price_text = "R$ 49,90";
    r.coming_soon = i % 10 == 9;
    r.is_featured = i < 5;
    r.release_date = "2025-01-01";
    r.supports_linux = i % 2 == 0;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Delegates named `prefix` + their index.
int count_prefixed(const QQuickItem* item, const QString& prefix) {
  bool numbered = false;
  if (item->objectName().startsWith(prefix)) item->objectName().mid(prefix.size()).toInt(&numbered);
  int n = numbered ? 1 : 0;
  for (const QQuickItem* child : item->childItems()) n += count_prefixed(child, prefix);
  return n;
}

// Runs the queued events (deferred deletes too), then waits until no item of the window has a
// layout pass pending: a property write's delegates are made or released by then.
void lay_out(const QQuickWindow* window) {
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  if (!QQuickTest::qWaitForPolish(window, 10000))
    std::fprintf(stderr, "a layout pass still pending after 10 s\n");
  QCoreApplication::processEvents();
}

struct Counts {
  int rows = 0;
  int cards = 0;
};

// Scrolls the home list from top to bottom in view-height steps and back to the top; the most
// row and card delegates alive at any step.
Counts scroll_through(QQuickItem* list) {
  Counts most;
  const double top = list->property("originY").toDouble();
  const double end = top + list->property("contentHeight").toDouble() - list->height();
  for (double y = top; y <= end + list->height(); y += list->height()) {
    list->setProperty("contentY", std::min(y, end));
    lay_out(list->window());
    most.rows = std::max(most.rows, count_prefixed(list, QStringLiteral("store_game_row_")));
    most.cards = std::max(most.cards, count_prefixed(list, QStringLiteral("release_card_")));
  }
  list->setProperty("contentY", top);
  lay_out(list->window());
  return most;
}

double settled_rss(const QQuickWindow* window) {
  lay_out(window);
  malloc_trim(0);
  return rss_mib();
}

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
  lay_out(main.window());
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  ctx.main_window = main.as_weak();

  store::install_catalog(main.store(), ctx, catalog(kSmall));
  lay_out(main.window());
  QQuickItem* list = nullptr;
  for (int i = 0; i < 1000 && list == nullptr; ++i) {
    lay_out(main.window());
    list = find_named(main.window()->contentItem(), QStringLiteral("store_home_list"));
  }
  if (list == nullptr) {
    std::fprintf(stderr, "no store home list\n");
    return 1;
  }
  scroll_through(list);
  const double small = settled_rss(main.window());

  store::install_catalog(main.store(), ctx, catalog(kLarge));
  lay_out(main.window());
  const Counts most = scroll_through(list);
  const double large = settled_rss(main.window());

  const double view = list->height();
  const int row_bound = static_cast<int>(3 * view / 86);
  const double card_pitch = (1232.0 - 32) / 3 * 353 / 616 + 92 + 16;
  const int card_bound = static_cast<int>(3 * 3 * (view / card_pitch + 1));
  const bool bounded = most.rows <= row_bound && most.cards <= card_bound;
  std::printf("store home at 1280 x 800: %.1f MiB with %d games, %.1f MiB with %d games\n", small,
              kSmall, large, kLarge);
  std::printf(
      "most delegates alive while scrolling: %d rows (bound %d), %d release cards (bound %d)%s\n",
      most.rows, row_bound, most.cards, card_bound, bounded ? "" : ": NOT BOUNDED");
  std::printf("growth: %.1f MiB (target <= %.0f MiB)\n", large - small, kTargetMiB);
  return halvobench::report_ratio("store_home_memory_bench", (large - small) / kTargetMiB,
                                  "<=", 1.0, !bounded);
}
