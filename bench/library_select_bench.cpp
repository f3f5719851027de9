// Selecting a game in a large library: the UI thread's time per selection (the selection's rows
// and panel, the selected game's pictures from its store row, then the posted install result)
// with 2,000 owned games installed on disk against 50. The install check runs on the runtime's
// blocking pool; only the changed rows, the panel and its pictures are written here.
//   library_select_bench   prints both figures and, for reference, the cost of refreshing the
//   whole view per selection, then "library_select_bench: ratio <2000 / 50> (target <= 3)";
//   exit 0 when met.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "bench_support.h"
#include "context/app_state.h"
#include "core/runtime.h"
#include "handlers/images/images.h"
#include "handlers/library/view.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace fs = std::filesystem;
namespace library = halvolauncher::handlers::library;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSelections = 40;
constexpr int kRounds = 7;

std::string game_id(int i) { return "jogo-" + std::to_string(i); }

// A library folder with `count` installed games and the state that owns them all.
hl::AppStateData make_library(const fs::path& root, int count) {
  hl::AppStateData d;
  d.config.install_dir = root;
  d.config.library_folders = {{root, "Biblioteca", true}};
  d.config.auth_token = "token";
  d.config.auth_user.emplace();
  d.config.auth_user->owned_game_ids.emplace();
  for (int i = 0; i < count; ++i) {
    const std::string id = game_id(i);
    fs::create_directories(root / id / "bin");
    std::ofstream(root / id / "bin/game") << "binary";
    hl::core::content::GameEntry e;
    e.id = id;
    e.name = "Jogo " + std::to_string(i);
    e.platforms["linux"] = {};
    d.catalog.games.push_back(std::move(e));
    d.config.auth_user->owned_game_ids->push_back(id);
  }
  d.selected_game_id = hl::core::GameId(game_id(0));
  return d;
}

bool installed_shown(const hl::ui::MainWindow& main, const std::string& id) {
  auto* model =
      dynamic_cast<hl::ui::RowModel<hl::ui::LibraryGameItem>*>(main.library().get_library_games());
  if (model == nullptr || !main.library().state().selected_game_installed()) return false;
  if (main.library().get_selected_game_id() != id) return false;
  return std::ranges::all_of(model->rows(), [](const auto& r) { return !r.status.empty(); });
}

// UI-thread seconds per selection: the refresh, then the event loop's turns until the posted
// install results are shown (the turn that applies them counts, not the pool's work).
double selection_cost(int count, hl::core::runtime::Runtime* runtime, bool whole_view) {
  const fs::path root =
      fs::temp_directory_path() / ("halvo-library-bench-" + std::to_string(std::random_device{}()));
  hl::AppStateData d = make_library(root, count);
  double best = std::numeric_limits<double>::max();
  hl::handlers::images::PicturesWork pictures;
  for (int round = 0; round < kRounds; ++round) {
    hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
    // Every owned game's store row with its pictures, as the store leaves them.
    std::vector<hl::ui::StoreGameItem> store_rows;
    for (int i = 0; i < count; ++i) {
      hl::ui::StoreGameItem item;
      item.id = game_id(i);
      item.developer = "Estúdio";
      item.icon_image = QImage(32, 32, QImage::Format_ARGB32);
      item.cover_image = QImage(60, 90, QImage::Format_ARGB32);
      store_rows.push_back(std::move(item));
    }
    auto store = std::make_shared<hl::ui::RowModel<hl::ui::StoreGameItem>>();
    store->set_rows(std::move(store_rows));
    main.store().set_store_games(store);
    library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d), runtime);
    pictures.load_model_images(main.as_weak());
    while (!installed_shown(main, d.selected_game_id.str())) QCoreApplication::processEvents();
    double total = 0;
    for (int k = 1; k <= kSelections; ++k) {
      const std::string id = game_id(k * 7 % count);
      d.selected_game_id = hl::core::GameId(id);
      auto start = Clock::now();
      if (!whole_view &&
          library::show_selection(main.library(), main.as_weak(), hl::selection_view(d), runtime)) {
        pictures.load_selected_game_images(main.as_weak());
      } else {
        library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d), runtime);
        pictures.load_model_images(main.as_weak());
      }
      total += std::chrono::duration<double>(Clock::now() - start).count();
      // One blocking thread runs the jobs in order: once this one ran, the check has posted.
      if (runtime != nullptr) runtime->spawn_blocking([] {}).get();
      start = Clock::now();
      QCoreApplication::processEvents();
      total += std::chrono::duration<double>(Clock::now() - start).count();
      if (!installed_shown(main, id)) std::fprintf(stderr, "the install results did not arrive\n");
    }
    best = std::min(best, total / kSelections);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  hl::core::runtime::Runtime runtime{
      hl::core::runtime::Options{.worker_threads = 2, .max_blocking_threads = 1}};
  const double small = selection_cost(50, &runtime, false);
  const double large = selection_cost(2000, &runtime, false);
  const double whole_large = selection_cost(2000, &runtime, true);
  std::printf("selection with 50 games: %.1f us\n", small * 1e6);
  std::printf("selection with 2,000 games: %.1f us\n", large * 1e6);
  std::printf("selection with 2,000 games, the whole view refreshed: %.1f us\n", whole_large * 1e6);
  return halvobench::report_ratio("library_select_bench", large / small, "<=", 3);
}
