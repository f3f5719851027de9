// Applying a 1,000-achievement answer of the devserver to the library panel: the UI thread's
// part (the stale check, the one model install, the counts and the start of the icon loads,
// apply_to_window) and, printed beside it, the pool's part (sort and rows, build_rows). Each
// round's icon addresses are new to the memory cache, as when a game is selected for the first
// time; the round's loads finish before the next round starts. Best of the rounds, against a
// bare window's best frame drawn between the rounds.
//   achievements_apply_bench   prints both figures, then
//   "achievements_apply_bench: ratio <UI ms / bare frame ms> (target <= 5 ms / the bare frame
//   alone)"; exit 0 when met.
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
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace achievements = halvolauncher::handlers::achievements;
namespace images = halvolauncher::handlers::images;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAchievements = 1000;
constexpr int kRounds = 15;
constexpr double kTargetMs = 5.0;  // the former absolute target, over the bare frame alone

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  hl::core::runtime::Runtime runtime;
  halvobench::AchievementsBackend backend(runtime, kAchievements);
  auto answer = backend.fetch();
  if (!answer) return 1;

  auto state = hl::make_app_state({}, {}, hl::core::GameId(halvobench::kBigGame));
  const hl::core::GameId game(halvobench::kBigGame);
  auto main = hl::ui::MainWindow::create_without_ui();
  halvobench::BareWindow bare;
  if (!bare.ok()) return 1;
  double best_ui = 1e18, best_pool = 1e18, best_frame = 1e18;
  for (int round = 0; round < kRounds; ++round) {
    // The reference frame first in odd rounds, last in even ones.
    if (round % 2) best_frame = std::min(best_frame, bare.frame_seconds() * 1e3);
    auto copy = *answer;
    for (auto& entry : copy.achievements) entry.icon_url += "?round=" + std::to_string(round);
    auto start = Clock::now();
    auto rows = achievements::build_rows(std::move(copy));
    best_pool = std::min(best_pool, ms_since(start));
    start = Clock::now();
    achievements::apply_to_window(std::move(rows), game, state, main.library(), backend.pictures());
    best_ui = std::min(best_ui, ms_since(start));
    if (main.library().state().achievements_total() != kAchievements) {
      std::printf("the panel was not filled\n");
      return 1;
    }
    while (backend.pictures().memory_cache().pending_count() > 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(1);
    }
    if (round % 2 == 0) best_frame = std::min(best_frame, bare.frame_seconds() * 1e3);
  }
  runtime.shutdown(std::chrono::seconds(5));

  std::printf("achievements: %d, rounds: %d\n", kAchievements, kRounds);
  std::printf("sort and rows (blocking pool): %.2f ms\n", best_pool);
  std::printf("install on the UI thread: %.2f ms; bare window frame %.3f ms\n", best_ui,
              best_frame);
  return halvobench::report_ratio("achievements_apply_bench", best_ui / best_frame,
                                  "<=", kTargetMs / halvobench::kBareFrameAloneMs);
}
