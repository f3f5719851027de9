// Image handler figures: the UI thread's cost of applying store pictures as the catalog grows,
// the longest UI event-loop stall while pictures decode on the blocking pool, and the memory of
// a 400-game catalog's pictures loaded from the devserver into a main window.
//   image_bench   prints "apply N=250 ...", "apply N=500 ...", "decode stall ...", "memory ...",
//                 "flood ...", one ratio per target, then "image_bench: ratio <worst> (target
//                 <= 1.00)"
// The floods (36 store thumbnails, then one avatar, each served as a valid 8,000 x 8,000 PNG)
// run in a child process each (image_bench --flood store|avatar <data folder>), so that the
// peak resident memory they print is theirs alone; image_bench --floods runs only them.
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench_support.h"
#include "bench_window.h"
#include "core/runtime.h"
#include "handlers/images/images.h"
#include "pictures/decode.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "ui/library_game_item.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace images = halvolauncher::handlers::images;
namespace store = halvolauncher::handlers::store;
using Clock = std::chrono::steady_clock;

namespace {

// Applies every picture of N store games to a main window with N/2 library rows.
struct ApplyFigures {
  double total_ms = 0;
  double longest_ms = 0;
  double longest_frame_ms = 0;  // the reference: the longest bare-window frame, one per apply
};
// Each apply is followed by one frame of `bare` (when given), so that a stretch of load falls on
// the applies and the reference frames alike.
ApplyFigures apply_run(int n, halvobench::BareWindow* bare = nullptr) {
  auto main = ui::MainWindow::create_without_ui();
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  std::vector<ui::StoreGameItem> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    rows[static_cast<std::size_t>(i)].id = "game-" + std::to_string(i);
    rows[static_cast<std::size_t>(i)].title = "Jogo " + std::to_string(i);
  }
  store->set_rows(rows);
  main.store().set_store_games(store);
  auto library = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
  std::vector<ui::LibraryGameItem> lib;
  for (int i = 0; i < n; i += 2)
    lib.push_back({"game-" + std::to_string(i), "", "", {}, true, false});
  library->set_rows(lib);
  main.library().set_library_games(library);
  main.library().set_selected_game_id("game-0");

  images::PicturesWork pictures;
  const QImage picture(64, 32, QImage::Format_RGBA8888);
  const store::StorePicture kinds[] = {
      store::StorePicture::banner,       store::StorePicture::thumbnail,
      store::StorePicture::cover,        store::StorePicture::logo,
      store::StorePicture::trailer,      store::StorePicture::icon,
      store::StorePicture::screenshot_1, store::StorePicture::screenshot_2,
      store::StorePicture::screenshot_3, store::StorePicture::screenshot_4};
  double total_ms = 0, longest_ms = 0, longest_frame_ms = 0;
  // The total is the UI thread's CPU time over the applies (a time slice lost to another process
  // is not the applies'); the longest apply is wall time.
  const double cpu_before = halvobench::thread_cpu_seconds();
  for (int i = 0; i < n; ++i) {
    for (auto kind : kinds) {
      const auto start = Clock::now();
      pictures.apply_store_picture(main.as_weak(), "game-" + std::to_string(i), kind, picture);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      total_ms += ms;
      longest_ms = std::max(longest_ms, ms);
      if (bare) longest_frame_ms = std::max(longest_frame_ms, bare->frame_seconds() * 1e3);
    }
  }
  if (!bare) total_ms = (halvobench::thread_cpu_seconds() - cpu_before) * 1e3;
  std::printf("apply N=%d: %d pictures, UI thread %.1f ms in total, longest %.3f ms", n, n * 10,
              total_ms, longest_ms);
  if (bare) std::printf("; longest bare-window frame between them %.3f ms", longest_frame_ms);
  std::printf("\n");
  return {total_ms, longest_ms, longest_frame_ms};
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

// The old absolute targets over the references' typical figures alone (see README.md).
constexpr double kLongestApplyLimit = 4;  // 2 ms / a 260 x 160 bare window's longest of 0.5 ms
constexpr double kStallLimit = 16 / halvobench::kIdleGapAloneMs;

double last_decode_ms = 1000;  // the last decode run's length: the reference's span

// Decodes `count` pictures of 2048 x 2048 at width 1280 on the blocking pool while a 1 ms timer
// measures the UI event loop; the longest gap in ms. With `idle_ms` > 0 nothing decodes: the
// reference, the same timer on the same event loop for that long.
double decode_stall_run(int count, double idle_ms = 0) {
  halvolauncher::core::runtime::Runtime runtime;
  const std::string bytes = encoded_picture(2048);
  int done = 0;
  double longest_gap_ms = 0;
  double spawn_ms = 0;
  QElapsedTimer since_tick;
  bool ticking = false;
  QTimer tick;
  tick.setInterval(1);
  const auto start = Clock::now();
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double gap = static_cast<double>(since_tick.nsecsElapsed()) / 1e6;
    since_tick.restart();
    if (ticking) longest_gap_ms = std::max(longest_gap_ms, gap);
    ticking = true;
    const bool idle_over =
        idle_ms > 0 &&
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= idle_ms;
    if ((count > 0 && done == count) || idle_over) QApplication::quit();
  });
  since_tick.start();
  tick.start();
  if (idle_ms > 0) {
    QApplication::exec();
    std::printf("reference: the same timer for %.0f ms without decoding, longest gap %.1f ms\n",
                idle_ms, longest_gap_ms);
    return longest_gap_ms;
  }
  // As the loaders run them: at most kMaxConcurrentLoads at once, each completion posted to the
  // UI thread, which starts the next.
  int started = 0;
  std::function<void()> start_next = [&] {
    if (started == count) return;
    ++started;
    runtime.spawn_blocking([&] {
      (void)halvolauncher::pictures::decode(bytes, 1280);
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
      "decode stall: %d pictures of 2048 x 2048 at 1280 in %.1f s, longest UI stall %.1f ms "
      "(starting the first took %.1f ms)\n",
      count, s, longest_gap_ms, spawn_ms);
  last_decode_ms = s * 1e3;
  return longest_gap_ms;
}

// Resident memory of the process in bytes, after the posted work has run and the allocator has
// returned what it can.
std::uint64_t resident_bytes() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void write_picture(const std::filesystem::path& file, int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x + y) & 255));
  image.save(QString::fromStdString(file.string()), format, 85);
}

// Loads pictures of a 400-game catalog from the devserver into a main window (the smaller run
// first: freed memory is not always returned to the system, which would hide the next growth).
struct MemoryFigures {
  double table_ratio = 0;     // picture table / its bound
  double resident_ratio = 0;  // resident growth / (bound + 96 MiB)
};
MemoryFigures memory_run(int games, std::span<const store::StorePicture> kinds, const char* label) {
  halvotest::TempDir data;
  std::filesystem::copy(halvotest::demo_data_dir(), data.path(),
                        std::filesystem::copy_options::recursive);
  const auto dir = data.path() / "images";
  std::filesystem::create_directories(dir / "vi");
  write_picture(dir / "banner.jpg", 1920, 1080, "jpeg");
  write_picture(dir / "thumb.jpg", 920, 430, "jpeg");
  write_picture(dir / "cover.jpg", 600, 900, "jpeg");
  write_picture(dir / "logo.png", 900, 300, "png");
  write_picture(dir / "icon.png", 256, 256, "png");
  write_picture(dir / "shot.jpg", 1920, 1080, "jpeg");
  halvotest::DevServer server(
      halvotest::DevServerOptions{.data_dir = data.path(), .tls = true, .extra_args = {}});
  halvolauncher::core::runtime::Runtime runtime;
  halvotest::TempDir cache;
  images::PicturesWork pictures;
  auto settings = images::default_settings();
  settings.client.ca_file = server.ca_file();
  settings.cache_dir = cache.path();
  settings.trailer_still_url = server.base_url();
  pictures.install(runtime, settings);

  std::vector<ui::StoreGameItem> items(static_cast<std::size_t>(games));
  for (int i = 0; i < games; ++i) {
    auto& it = items[static_cast<std::size_t>(i)];
    const std::string q = "?g=" + std::to_string(i);
    const std::string base = server.base_url() + "/images/";
    it.id = "game-" + std::to_string(i);
    it.banner_url = base + "banner.jpg" + q;
    it.thumbnail_url = base + "thumb.jpg" + q;
    it.cover_url = base + "cover.jpg" + q;
    it.logo_url = base + "logo.png" + q;
    it.icon_url = base + "icon.png" + q;
    it.screenshot_1 = base + "shot.jpg" + q + "&s=1";
    it.screenshot_2 = base + "shot.jpg" + q + "&s=2";
    it.screenshot_3 = base + "shot.jpg" + q + "&s=3";
    it.screenshot_4 = base + "shot.jpg" + q + "&s=4";
    it.trailer_youtube_id = "trailer" + std::to_string(i);
    write_picture(dir / "vi" / (it.trailer_youtube_id + ".jpg"), 480, 360, "jpeg");
  }
  auto main = ui::MainWindow::create_without_ui();
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  store->set_rows(items);
  main.store().set_store_games(store);

  const std::uint64_t before = resident_bytes();
  pictures.load_store_media(main.as_weak(), items, kinds);
  QElapsedTimer idle;
  idle.start();
  while (pictures.memory_cache().pending_count() > 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const std::uint64_t after = resident_bytes();
  const auto& cache_table = pictures.memory_cache();
  // The pixels the rows still hold, each shared picture counted once.
  std::vector<qint64> seen;
  std::size_t row_bytes = 0;
  for (const auto& row : store->rows()) {
    for (const QImage* image :
         {&row.banner_image, &row.thumbnail_image, &row.cover_image, &row.logo_image,
          &row.icon_image, &row.trailer_image, &row.screenshot_1_image, &row.screenshot_2_image,
          &row.screenshot_3_image, &row.screenshot_4_image}) {
      if (image->isNull() || std::find(seen.begin(), seen.end(), image->cacheKey()) != seen.end())
        continue;
      seen.push_back(image->cacheKey());
      row_bytes += static_cast<std::size_t>(image->sizeInBytes());
    }
  }
  const double growth_mib = (static_cast<double>(after) - static_cast<double>(before)) / (1 << 20);
  const double bound_mib = static_cast<double>(cache_table.limit()) / (1 << 20);
  std::printf(
      "memory (%s): %d games, %zu pictures in %.1f s; picture table %.1f MiB of %.1f MiB bound; "
      "rows hold %.1f MiB; resident +%.1f MiB (target <= %.1f MiB)\n",
      label, games, static_cast<std::size_t>(games) * kinds.size(),
      static_cast<double>(idle.elapsed()) / 1000.0,
      static_cast<double>(cache_table.bytes()) / (1 << 20), bound_mib,
      static_cast<double>(row_bytes) / (1 << 20), growth_mib, bound_mib + 96);
  runtime.shutdown(std::chrono::seconds(5));
  return {static_cast<double>(cache_table.bytes()) / static_cast<double>(cache_table.limit()),
          growth_mib / (bound_mib + 96)};
}

// The process's peak resident memory (VmHWM) in MiB.
double peak_resident_mib() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      in >> kb;
      return static_cast<double>(kb) / 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

constexpr int kFloodPictures = 36;
constexpr int kFloodSide = 8000;

// Child process: loads the flood's pictures from the devserver over `data` and prints its peak
// resident memory.
int flood_child(const std::string& kind, const std::filesystem::path& data) {
  halvotest::DevServer server(
      halvotest::DevServerOptions{.data_dir = data, .tls = true, .extra_args = {}});
  halvolauncher::core::runtime::Runtime runtime;
  halvotest::TempDir cache;
  images::PicturesWork pictures;
  auto settings = images::default_settings();
  settings.client.ca_file = server.ca_file();
  settings.cache_dir = cache.path();
  pictures.install(runtime, settings);
  pictures.set_api_base(server.base_url());
  auto main = ui::MainWindow::create_without_ui();
  const double before = peak_resident_mib();
  int shown = 0;
  QSize size;
  if (kind == "store") {
    std::vector<ui::StoreGameItem> items(kFloodPictures);
    for (int i = 0; i < kFloodPictures; ++i) {
      auto& it = items[static_cast<std::size_t>(i)];
      it.id = "game-" + std::to_string(i);
      it.thumbnail_url = server.base_url() + "/images/huge.png?g=" + std::to_string(i);
    }
    auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
    store->set_rows(items);
    main.store().set_store_games(store);
    pictures.load_store_home_media(main.as_weak(), items, {});
    while (pictures.memory_cache().pending_count() > 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (const auto& row : store->rows()) {
      if (row.thumbnail_image.isNull()) continue;
      ++shown;
      size = row.thumbnail_image.size();
    }
  } else {
    pictures.load_avatar_image(server.base_url() + "/api/avatars/huge.png", main.as_weak());
    QElapsedTimer waited;
    waited.start();
    while (pictures.memory_cache().pending_count() > 0 && waited.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage avatar = main.state().user_avatar();
    shown = avatar.isNull() ? 0 : 1;
    size = avatar.size();
  }
  runtime.shutdown(std::chrono::seconds(5));
  std::printf("flood %s: %d shown at %d x %d, peak resident %.1f MiB (%.1f MiB before)\n",
              kind.c_str(), shown, size.width(), size.height(), peak_resident_mib(), before);
  return 0;
}

// Runs one flood in a child process; its peak resident memory in MiB (0 when it failed).
double flood_run(const char* kind, const std::filesystem::path& data) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {"--flood", kind, QString::fromStdString(data.string())});
  child.waitForFinished(-1);
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  std::printf("%s", out.toUtf8().constData());
  const int at = out.indexOf("peak resident ");
  if (child.exitCode() != 0 || at < 0) return 0;
  return out.mid(at + 14).section(' ', 0, 0).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--flood") return flood_child(argv[2], argv[3]);
  halvotest::TempDir flood_data;
  std::filesystem::copy(halvotest::demo_data_dir(), flood_data.path(),
                        std::filesystem::copy_options::recursive);
  {
    QImage huge(kFloodSide, kFloodSide, QImage::Format_RGB32);
    huge.fill(QColor(40, 90, 160));
    std::filesystem::create_directories(flood_data.path() / "images");
    huge.save(QString::fromStdString((flood_data.path() / "images" / "huge.png").string()), "png");
    huge.save(QString::fromStdString((flood_data.path() / "avatars" / "huge.png").string()), "png");
  }
  malloc_trim(0);
  const double store_flood_mib = flood_run("store", flood_data.path());
  const double avatar_flood_mib = flood_run("avatar", flood_data.path());
  if (argc == 2 && std::string(argv[1]) == "--floods") return 0;
  const int rounds = halvobench::rounds_or(3);
  halvobench::BareWindow bare(260, 160);
  if (!bare.ok()) return 1;
  // Rounds alternate N = 250 and N = 500; the best of each.
  ApplyFigures small{1e9, 1e9, 1e9}, large{1e9, 1e9, 1e9};
  auto keep_best = [](ApplyFigures& best, const ApplyFigures& f) {
    best.total_ms = std::min(best.total_ms, f.total_ms);
    best.longest_ms = std::min(best.longest_ms, f.longest_ms);
    best.longest_frame_ms = std::min(best.longest_frame_ms, f.longest_frame_ms);
  };
  // (Three times the rounds: a run is short, and a time slice lost to another process inflates its
  // total.)
  halvobench::alternate(
      3 * rounds, [&] { return keep_best(small, apply_run(250)), 0.0; },
      [&] { return keep_best(large, apply_run(500)), 0.0; });
  // The longest apply in runs of their own, a bare frame after each apply (the frames between
  // the applies slow the applies' total: it is measured without them above).
  ApplyFigures longest{1e9, 1e9, 1e9};
  for (int r = 0; r < rounds; ++r) keep_best(longest, apply_run(500, &bare));
  // The decode runs alternate with the reference timer for as long as the last decode run took.
  const auto stall = halvobench::alternate(
      rounds, [&] { return decode_stall_run(200); },
      [&] { return decode_stall_run(0, last_decode_ms); });
  const double stall_ms = stall.best_subject();
  const store::StorePicture grid[] = {store::StorePicture::thumbnail, store::StorePicture::icon};
  const MemoryFigures grid_memory = memory_run(400, grid, "thumbnail and icon");
  const MemoryFigures all_memory = memory_run(400, store::kAllStorePictures, "every picture");

  // Each target as a ratio that meets it at <= 1; the last line carries the worst of them.
  const struct {
    const char* target;
    double ratio;
  } ratios[] = {
      {"apply growth 250 -> 500 / 2.3", large.total_ms / small.total_ms / 2.3},
      {"longest apply at N=500 / longest bare frame / 4",
       longest.longest_ms / longest.longest_frame_ms / kLongestApplyLimit},
      {"longest UI stall while decoding / idle timer's longest gap / (16 / 1.05)",
       stall_ms / stall.best_reference() / kStallLimit},
      {"picture table / bound (thumbnail and icon)", grid_memory.table_ratio},
      {"picture table / bound (every picture)", all_memory.table_ratio},
      {"resident growth / (bound + 96 MiB) (thumbnail and icon)", grid_memory.resident_ratio},
      {"resident growth / (bound + 96 MiB) (every picture)", all_memory.resident_ratio},
      {"peak resident, 36 pictures of 8000 x 8000 / 512 MiB",
       store_flood_mib > 0 ? store_flood_mib / 512.0 : 99.0},
      {"peak resident, an avatar of 8000 x 8000 / 256 MiB",
       avatar_flood_mib > 0 ? avatar_flood_mib / 256.0 : 99.0},
  };
  double worst = 0;
  for (const auto& r : ratios) {
    halvobench::print_ratio(r.target, r.ratio);
    worst = std::max(worst, r.ratio);
  }
  return halvobench::report_ratio("image_bench", worst, "<=", 1.0);
}
