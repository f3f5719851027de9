// Opening the settings window with 16 library folders on a real temporary tree and a catalog of
// 2,000 and then 20,000 games, half of them with a game folder: the UI thread's longest
// event-loop stall (measured with a 1 ms timer) from the opening until the folder rows arrive.
// The first opening also loads the window; the second shows the refill alone.
//   settings_bench   prints "open N=2000 first ...", "open N=2000 again ...", and for N=20000
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "handlers/settings/settings.h"
#include "support/temp_dir.h"
#include "ui/library_folder_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace settings = halvolauncher::handlers::settings;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 16;

// Runs the event loop from `start` until `done`; the longest gap between 1 ms ticks, in ms.
qint64 longest_stall(const std::function<void()>& start, const std::function<bool()>& done,
                     qint64& elapsed_ms) {
  qint64 longest = 0;
  QElapsedTimer since_tick, total;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, since_tick.restart());
    if (done()) QApplication::quit();
  });
  since_tick.start();
  total.start();
  tick.start();
  QTimer::singleShot(0, [&] {
    since_tick.restart();
    start();
    longest = std::max(longest, since_tick.elapsed());
  });
  QApplication::exec();
  elapsed_ms = total.elapsed();
  return longest;
}

void run(int games) {
  halvotest::TempDir tree;
  auto cfg = hl::core::config::default_config();
  cfg.library_folders.clear();
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = tree.path() / ("biblioteca-" + std::to_string(f));
    fs::create_directories(folder);
    cfg.library_folders.push_back({folder, "Biblioteca " + std::to_string(f), f == 0});
  }
  cfg.install_dir = cfg.library_folders[0].path;
  hl::core::content::GameCatalog catalog;
  for (int i = 0; i < games; ++i) {
    hl::core::content::GameEntry e;
    e.id = "jogo-" + std::to_string(i);
    e.name = "Jogo " + std::to_string(i);
    catalog.games.push_back(e);
    if (i % 2 == 0) {
      const fs::path dir = cfg.library_folders[static_cast<std::size_t>(i % kFolders)].path / e.id;
      fs::create_directories(dir);
      std::ofstream(dir / "game.bin") << "x";
    }
  }
  hl::core::runtime::Runtime runtime;
  auto main = ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state(cfg, catalog, hl::core::GameId("jogo-0"));
  ctx.main_window = main.as_weak();
  ctx.runtime = &runtime;
  ctx.services = std::make_shared<hl::Services>();

  for (const char* pass : {"first", "again"}) {
    if (auto w = settings::settings_window(ctx)) w->set_library_folders(nullptr);
    auto rows_arrived = [&ctx] {
      auto w = settings::settings_window(ctx);
      if (!w) return false;
      auto* model = w->state().library_folders();
      return model != nullptr && model->rowCount() == kFolders;
    };
    qint64 elapsed = 0;
    const qint64 stall =
        longest_stall([&] { settings::show_settings_window(ctx); }, rows_arrived, elapsed);
    std::printf("open N=%d %s: longest UI stall %lld ms, rows after %lld ms\n", games, pass,
                static_cast<long long>(stall), static_cast<long long>(elapsed));
    if (auto w = settings::settings_window(ctx)) w->hide();
  }
  runtime.shutdown(std::chrono::seconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int games : {2000, 20000}) run(games);
  return 0;
}
