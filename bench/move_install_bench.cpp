// Moving a 1 GiB game across volumes (a tmpfs folder under /dev/shm and a disk folder under the
// temporary folder), both ways, with the library's move on the runtime's blocking pool while a
// 10 ms timer on the UI thread takes the AppState lock. Rounds alternate the baseline, `cp -r` of
// the same tree then `rm -r` of that copy, and the move. A move across volumes copies the bytes
// and then deletes its source, so no move beats the copy and a deletion of as many files: `cp -r`
// alone leaves the deletion out, and on a volume whose deletion is slow it is faster than any
// move can be. Each way's deletion is timed on the copy made the other way (the move out deletes
// on tmpfs, the copy back lands there). Prints the timer's largest gap during the moves against
// its largest gap on the idle loop for as long right after each move (best round of each; target
// <= (10 + 50 ms) / 11 ms) and the move's speed against the baseline's (best of the rounds of each
// step; target >= 0.7), then
//   "move_install_bench: ratio <(cp + rm) time / move time> (target >= 0.7)";
// the exit status also fails when the gaps' ratio passes its target.
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/library/move.h"

namespace hl = halvolauncher;
namespace fs = std::filesystem;
namespace library = halvolauncher::handlers::library;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kGame = "jogo-grande";
constexpr int kRounds = 3;

// 1 GiB: two 384 MiB files and 1,024 files of 256 KiB in 16 folders.
void make_tree(const fs::path& dir) {
  std::vector<char> block(1 << 20);
  std::mt19937_64 rng(7);
  for (std::size_t i = 0; i < block.size(); i += 8) {
    const std::uint64_t v = rng();
    std::copy_n(reinterpret_cast<const char*>(&v), 8, block.data() + i);
  }
  fs::create_directories(dir / "data");
  for (const char* name : {"data/pack-0.bin", "data/pack-1.bin"}) {
    std::ofstream out(dir / name, std::ios::binary);
    for (int i = 0; i < 384; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  for (int f = 0; f < 16; ++f) {
    const fs::path folder = dir / ("assets/set-" + std::to_string(f));
    fs::create_directories(folder);
    for (int i = 0; i < 64; ++i) {
      std::ofstream out(folder / ("asset-" + std::to_string(i) + ".dat"), std::ios::binary);
      out.write(block.data() + (i * 4096) % (1 << 19), 256 << 10);
    }
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct CopyTimes {
  double copy = 0;    // cp -r of the tree to the other volume
  double remove = 0;  // rm -r of that copy, on the other volume
};

CopyTimes run_cp(const fs::path& from, const fs::path& to) {
  CopyTimes t;
  auto start = Clock::now();
  const std::string copy = "cp -r '" + from.string() + "' '" + to.string() + "'";
  if (std::system(copy.c_str()) != 0) std::fprintf(stderr, "cp failed: %s\n", copy.c_str());
  t.copy = seconds_since(start);
  start = Clock::now();
  const std::string remove = "rm -r '" + to.string() + "'";
  if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "rm failed: %s\n", remove.c_str());
  t.remove = seconds_since(start);
  std::error_code ec;
  fs::remove_all(to, ec);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string tag = std::to_string(std::random_device{}());
  const fs::path shm = fs::path("/dev/shm") / ("halvo-move-bench-" + tag);
  const fs::path disk = fs::temp_directory_path() / ("halvo-move-bench-" + tag);
  const fs::path home = disk / "home";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  ::setenv("HALVOLAUNCHER_DISABLE_VAULT", "1", 1);
  ::unsetenv("HALVOLAUNCHER_PROFILE");
  QGuiApplication app(argc, argv);

  const fs::path lib_shm = shm / "Biblioteca";
  const fs::path lib_disk = disk / "Disco";
  fs::create_directories(lib_disk);
  make_tree(lib_shm / kGame);

  auto cfg = hl::core::config::default_config();
  cfg.install_dir = lib_shm;
  cfg.library_folders = {{lib_shm, "Memória", true}, {lib_disk, "Disco", false}};
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId(kGame));
  ctx.config = hl::ConfigFiles(nullptr, hl::core::config::store_from_environment());
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 1}};

  // The UI thread's timer: every tick takes the state lock; the largest gap of a round is kept
  // while a move runs and, as the reference, while the loop idles for as long after each move.
  bool moving = false;
  double worst_gap = 0;
  auto last_tick = Clock::now();
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    { std::lock_guard lock(ctx.app_state->mutex); }
    if (moving)
      worst_gap = std::max(worst_gap, std::chrono::duration<double>(now - last_tick).count());
    last_tick = now;
  });
  timer.start();

  bool failed = false;
  double best_move_gap = 1e9, best_idle_gap = 1e9;  // the best round's largest gap of each
  auto run_move = [&](const fs::path& destination) {
    moving = true;
    last_tick = Clock::now();
    const auto start = Clock::now();
    auto done = runtime.spawn_blocking(
        [&ctx, destination] { return library::move_game_install(ctx, kGame, destination); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double t = seconds_since(start);
    moving = false;
    best_move_gap = std::min(best_move_gap, worst_gap);
    // The reference: the same timer on the idle loop for as long.
    worst_gap = 0;
    moving = true;
    last_tick = Clock::now();
    while (seconds_since(start) < 2 * t) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    moving = false;
    best_idle_gap = std::min(best_idle_gap, worst_gap);
    worst_gap = 0;
    auto moved = done.get();
    if (!moved) {
      std::fprintf(stderr, "move failed: %s\n", moved.error().chain().c_str());
      failed = true;
    }
    return t;
  };

  // Best of the rounds of each step: the copies each way and the deletions on each volume.
  double best_cp_out = std::numeric_limits<double>::max(), best_move_out = best_cp_out;
  double best_cp_back = best_cp_out, best_move_back = best_cp_out;
  double best_rm_disk = best_cp_out, best_rm_shm = best_cp_out;
  for (int round = 0; round < kRounds && !failed; ++round) {
    const CopyTimes out = run_cp(lib_shm / kGame, lib_disk / "cp-copy");
    best_cp_out = std::min(best_cp_out, out.copy);
    best_rm_disk = std::min(best_rm_disk, out.remove);
    best_move_out = std::min(best_move_out, run_move(lib_disk));
    const CopyTimes back = run_cp(lib_disk / kGame, lib_shm / "cp-copy");
    best_cp_back = std::min(best_cp_back, back.copy);
    best_rm_shm = std::min(best_rm_shm, back.remove);
    best_move_back = std::min(best_move_back, run_move(lib_shm));
  }
  timer.stop();
  runtime.shutdown(std::chrono::seconds(30));
  std::error_code ec;
  fs::remove_all(shm, ec);
  fs::remove_all(disk, ec);

  // Each way's baseline: its copy, then the deletion of the tree it leaves behind.
  const double baseline_out = best_cp_out + best_rm_shm,
               baseline_back = best_cp_back + best_rm_disk;
  const double ratio = (baseline_out + baseline_back) / (best_move_out + best_move_back);
  std::printf("tmpfs to disk: cp -r %.0f ms + rm -r on tmpfs %.0f ms = %.0f ms, move %.0f ms\n",
              best_cp_out * 1e3, best_rm_shm * 1e3, baseline_out * 1e3, best_move_out * 1e3);
  std::printf("disk to tmpfs: cp -r %.0f ms + rm -r on disk %.0f ms = %.0f ms, move %.0f ms\n",
              best_cp_back * 1e3, best_rm_disk * 1e3, baseline_back * 1e3, best_move_back * 1e3);
  std::printf("cp -r alone / move: %.3f\n",
              (best_cp_out + best_cp_back) / (best_move_out + best_move_back));
  // The former absolute target (at most 50 ms past the 10 ms interval) over the idle loop's
  // largest gap alone (about 11 ms).
  const double gap_limit = (0.010 + 0.050) / 0.011;
  const double gap_ratio = best_move_gap / best_idle_gap;
  std::printf(
      "largest gap of the 10 ms timer, best round: during the moves %.1f ms, idle loop %.1f ms: "
      "%.2f (target <= %.2f)\n",
      best_move_gap * 1e3, best_idle_gap * 1e3, gap_ratio, gap_limit);
  if (gap_ratio > gap_limit) std::fprintf(stderr, "the timer's largest gap passes its limit\n");
  return halvobench::report_ratio("move_install_bench", ratio, ">=", 0.7,
                                  failed || gap_ratio > gap_limit);
}
