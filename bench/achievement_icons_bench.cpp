// The icons of a 1,000-achievement game loaded through the shared image loader: every icon of
// the devserver's generated game (squares larger and smaller than 128 px, wide and tall
// pictures) shown in the panel's rows, then the decoded bytes the memory cache holds against its
// bound and the largest decoded icon against 128 x 128 x 4 bytes.
//   achievement_icons_bench   prints the figures, then
//   "achievement_icons_bench: ratio <largest icon bytes / (128 x 128 x 4)> (target <= 1)";
//   exit 0 when that holds and the cache stays within its bound.
#include <QGuiApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "achievements_bench_data.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "core/achievements/calls.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "handlers/achievements/panel.h"
#include "handlers/images/images.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "ui/achievement_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace achievements = halvolauncher::handlers::achievements;
namespace images = halvolauncher::handlers::images;

namespace {

constexpr int kAchievements = 1000;
constexpr double kIconBytes = 128.0 * 128.0 * 4.0;

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  hl::core::runtime::Runtime runtime;
  halvobench::AchievementsBackend backend(runtime, kAchievements);
  auto answer = backend.fetch();
  if (!answer) return 1;
  auto state = hl::make_app_state({}, {}, hl::core::GameId(halvobench::kBigGame));
  auto main = hl::ui::MainWindow::create_without_ui();
  achievements::apply_to_window(achievements::build_rows(std::move(*answer)),
                                hl::core::GameId(halvobench::kBigGame), state, main.library(),
                                backend.pictures());
  auto* model = dynamic_cast<hl::ui::RowModel<hl::ui::AchievementItem>*>(
      main.library().state().achievements());
  if (model == nullptr || model->size() != kAchievements) {
    std::printf("the panel was not filled\n");
    return 1;
  }
  auto& memory = backend.pictures().memory_cache();
  std::size_t peak_cache = 0;
  while (memory.pending_count() > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    peak_cache = std::max(peak_cache, memory.bytes());
    QThread::msleep(1);
  }
  peak_cache = std::max(peak_cache, memory.bytes());
  runtime.shutdown(std::chrono::seconds(5));

  int shown = 0;
  qsizetype largest = 0;
  double row_bytes = 0;
  for (const auto& row : model->rows()) {
    if (row.icon.isNull()) continue;
    ++shown;
    largest = std::max(largest, row.icon.sizeInBytes());
    row_bytes += static_cast<double>(row.icon.sizeInBytes());
  }
  const bool within_bound = peak_cache <= memory.limit();
  std::printf("icons shown: %d of %d\n", shown, kAchievements);
  std::printf("memory cache: %.1f MiB held at most, bound %.1f MiB (%s)\n",
              static_cast<double>(peak_cache) / (1 << 20),
              static_cast<double>(memory.limit()) / (1 << 20), within_bound ? "kept" : "exceeded");
  std::printf("decoded icons in the rows: %.1f MiB, largest %lld bytes (target <= %.0f)\n",
              row_bytes / (1 << 20), static_cast<long long>(largest), kIconBytes);
  const bool failed = shown != kAchievements || !within_bound;
  if (shown != kAchievements) std::printf("not every icon arrived\n");
  return halvobench::report_ratio("achievement_icons_bench",
                                  static_cast<double>(largest) / kIconBytes, "<=", 1, failed);
}
