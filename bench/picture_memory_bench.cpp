// Store picture memory: resident memory of a 300-game generated catalog (the devserver's
// --store-games, pictures of store sizes over TLS) installed in the main window without QML,
// once without pictures and once after every picture the store home asked for has arrived.
//   picture_memory_bench   prints both figures, then "picture_memory_bench: ratio <growth / 96 MiB>
//   (target <= 1.00)"
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench_support.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "handlers/images/images.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "handlers/store/rows.h"
#include "support/devserver.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace images = halvolauncher::handlers::images;
namespace store = halvolauncher::handlers::store;

namespace {

// The store home's pictures through the image loaders; no other picture loads.
struct HomePictures final : halvotest::NoPictures {
  explicit HomePictures(std::shared_ptr<hl::handlers::images::PicturesWork> loaders)
      : loaders(std::move(loaders)) {}
  void load_store_home_media(const hl::ui::Weak<hl::ui::MainWindow>& main,
                             const std::vector<hl::ui::StoreGameItem>& items,
                             const std::vector<std::string>& carousel_ids) override {
    loaders->load_store_home_media(main, items, carousel_ids);
  }
  // Ownership is shared with main, which installs the loaders in the runtime before it wraps them
  // here.
  std::shared_ptr<hl::handlers::images::PicturesWork> loaders;
};

constexpr int kGames = 300;
constexpr double kTargetMiB = 96.0;

using halvobench::rss_mib;

// Runs the event loop until `done` holds (or ten minutes pass, which ends the run).
template <class F>
bool pump_until(F done) {
  // The condition is tested before the clock, so one that already holds returns true without
  // running any event. False means only that the time ran out.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 600000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Without this pause the loop would spin at full load whenever no event is waiting.
    QThread::msleep(1);
  }
  return true;
}

// Several passes let queued work run, along with events that this work posts in turn. malloc_trim
// then hands free heap pages back to the system, so that memory already freed weighs less in the
// resident size. Both measurements go through here and so stay comparable.
double settled_rss() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  malloc_trim(0);
  return rss_mib();
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which reads it to choose the platform plugin.
  // A value from the caller wins; offscreen is only the fallback.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  halvotest::DevServer server(halvotest::DevServerOptions{
      .tls = true, .extra_args = {"--store-games", std::to_string(kGames)}});
  hl::core::runtime::Runtime runtime;
  // The picture cache gets its own temporary directory, so the run does not draw on the launcher's
  // usual cache.
  halvotest::TempDir cache;
  images::Settings settings = images::default_settings();
  // The server speaks TLS with its own CA file, so the picture client needs it here and the
  // catalog client needs it again below.
  settings.client.ca_file = server.ca_file();
  settings.cache_dir = cache.path();
  settings.trailer_still_url = server.base_url();
  auto pictures = std::make_shared<images::PicturesWork>();
  // Installed before the first measurement, so the fixed cost of the runtime and loaders is in
  // both figures and cancels out in the growth.
  pictures->install(runtime, settings);

  auto catalog = hl::core::store::fetch_catalog(hl::core::auth::AuthClient(
      server.base_url(), hl::core::auth::ClientSettings{.ca_file = server.ca_file()}));
  if (!catalog) {
    std::printf("catalog not loaded: %s\n", catalog.error().chain().c_str());
    return 1;
  }
  // Built once and installed twice. The rows themselves are the same in both measurements, and the
  // difference comes from the pictures.
  std::vector<hl::ui::StoreGameItem> rows;
  for (const auto& game : *catalog) rows.push_back(store::build_game_page_view(game, {}));

  auto main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  ctx.main_window = main.as_weak();
  auto services = std::make_shared<hl::Services>();
  ctx.services = services;
  store::register_callbacks(main.store(), ctx);

  // First install, with HomePictures not yet in the services: this gives the figure to compare
  // against.
  store::install_catalog(main.store(), ctx, rows);
  const double without = settled_rss();

  // ctx.services points to the same object, so the change reaches the handlers without registering
  // the callbacks again. It has to precede the second install, which is what asks for the
  // pictures.
  services->pictures = std::make_shared<HomePictures>(pictures);
  store::install_catalog(main.store(), ctx, rows);
  const auto* model =
      dynamic_cast<hl::ui::RowModel<hl::ui::StoreGameItem>*>(main.store().get_store_games());
  std::size_t bytes = 0;
  const bool arrived = pump_until([&] {
    // Each poll starts from zero because an earlier one may have stopped at a missing picture with
    // a partial sum. Only the poll that returns true leaves a complete total.
    bytes = 0;
    for (const auto& row : model->rows()) {
      // Which pictures count as required depends on the row: a thumbnail for each, a cover if it
      // is coming soon, a banner and fourth screenshot if it is featured. A plain row with only
      // its thumbnail passes, even if its logo is null.
      if (row.thumbnail_image.isNull()) return false;
      if (row.coming_soon && row.cover_image.isNull()) return false;
      if (row.is_featured && (row.banner_image.isNull() || row.screenshot_4_image.isNull()))
        return false;
      for (const QImage* image :
           {&row.banner_image, &row.thumbnail_image, &row.cover_image, &row.logo_image,
            &row.icon_image, &row.trailer_image, &row.screenshot_1_image, &row.screenshot_2_image,
            &row.screenshot_3_image, &row.screenshot_4_image})
        bytes += static_cast<std::size_t>(image->sizeInBytes());
    }
    return true;
  });
  if (!arrived) {
    std::printf("the home's pictures did not arrive\n");
    return 1;
  }
  // Measured before the runtime shuts down, while the window's rows still hold their pictures.
  const double with = settled_rss();
  runtime.shutdown(std::chrono::seconds(5));

  const double growth = with - without;
  std::printf("catalog of %d games: %.1f MiB without pictures, %.1f MiB with the home's pictures\n",
              kGames, without, with);
  // Printed for comparison only; the ratio uses the growth in resident memory. A growth of 48 MiB
  // would give 48 / 96 = 0.5.
  std::printf("decoded pixels held by the rows: %.1f MiB\n",
              static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::printf("growth: %.1f MiB (target <= %.0f MiB)\n", growth, kTargetMiB);
  return halvobench::report_ratio("picture_memory_bench", growth / kTargetMiB, "<=", 1.0);
}
