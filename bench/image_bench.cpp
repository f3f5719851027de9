// Image handler figures: the UI thread's cost of applying store pictures as the catalog grows,
// and the longest UI event-loop stall while pictures decode on the blocking pool.
//   image_bench            prints "apply N=250 ...", "apply N=500 ...", "decode stall ..."
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "handlers/images/decode.h"
#include "handlers/images/images.h"
#include "ui/library_game_item.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace images = halvolauncher::handlers::images;
using Clock = std::chrono::steady_clock;

namespace {

// Applies every picture of N store games to a main window with N/2 library rows.
void apply_run(int n) {
  auto main = ui::MainWindow::create_without_ui();
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  std::vector<ui::StoreGameItem> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    rows[static_cast<std::size_t>(i)].id = "game-" + std::to_string(i);
    rows[static_cast<std::size_t>(i)].title = "Jogo " + std::to_string(i);
  }
  store->set_rows(rows);
  main.set_store_games(store);
  auto library = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
  std::vector<ui::LibraryGameItem> lib;
  for (int i = 0; i < n; i += 2)
    lib.push_back({"game-" + std::to_string(i), "", "", {}, true, false});
  library->set_rows(lib);
  main.set_library_games(library);
  main.set_selected_game_id("game-0");

  const QImage picture(64, 32, QImage::Format_RGBA8888);
  const images::StorePicture kinds[] = {
      images::StorePicture::banner,       images::StorePicture::thumbnail,
      images::StorePicture::cover,        images::StorePicture::logo,
      images::StorePicture::trailer,      images::StorePicture::icon,
      images::StorePicture::screenshot_1, images::StorePicture::screenshot_2,
      images::StorePicture::screenshot_3, images::StorePicture::screenshot_4};
  double total_ms = 0, longest_ms = 0;
  for (int i = 0; i < n; ++i) {
    for (auto kind : kinds) {
      const auto start = Clock::now();
      images::apply_store_picture(main, "game-" + std::to_string(i), kind, picture);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      total_ms += ms;
      longest_ms = std::max(longest_ms, ms);
    }
  }
  std::printf("apply N=%d: %d pictures, UI thread %.1f ms in total, longest %.3f ms\n", n, n * 10,
              total_ms, longest_ms);
}

std::string encoded_picture(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpeg", 90);
  return bytes.toStdString();
}

// Decodes `count` pictures of 2048 x 2048 at width 1280 on the blocking pool while a 1 ms timer
// measures the UI event loop.
void decode_stall_run(int count) {
  halvolauncher::core::runtime::Runtime runtime;
  const std::string bytes = encoded_picture(2048);
  int done = 0;
  qint64 longest_gap_ms = 0;
  double spawn_ms = 0;
  QElapsedTimer since_tick;
  bool ticking = false;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 gap = since_tick.restart();
    if (ticking) longest_gap_ms = std::max(longest_gap_ms, gap);
    ticking = true;
    if (done == count) QApplication::quit();
  });
  since_tick.start();
  tick.start();
  const auto start = Clock::now();
  // As the loaders run them: at most kMaxConcurrentLoads at once, each completion posted to the
  // UI thread, which starts the next.
  int started = 0;
  std::function<void()> start_next = [&] {
    if (started == count) return;
    ++started;
    runtime.spawn_blocking([&] {
      (void)halvolauncher::handlers::remote_image::decode(bytes, 1280);
      ui::post([&] {
        ++done;
        start_next();
      });
    });
  };
  QTimer::singleShot(5, [&] {
    const auto t = Clock::now();
    for (std::size_t i = 0; i < images::kMaxConcurrentLoads; ++i) start_next();
    spawn_ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  });
  QApplication::exec();
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "decode stall: %d pictures of 2048 x 2048 at 1280 in %.1f s, longest UI stall %lld ms "
      "(starting the first took %.1f ms)\n",
      count, s, static_cast<long long>(longest_gap_ms), spawn_ms);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  apply_run(250);
  apply_run(500);
  decode_stall_run(200);
  return 0;
}
