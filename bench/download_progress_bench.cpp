// The download progress rate: a feeder thread reports 10,000 engine records per second for 5 s
// through a download's progress sink into the main window (offscreen, shown on the downloads
// page, the detail panel following the same download). The UI thread applies at most one display
// per 100 ms. Prints the displays per second (target <= 11), the UI thread's busy share (its CPU
// time over the run's wall time, rendering included) against a bare window's taking as many
// changes over as long after the run (target <= kShareLimit times) and whether the newest record
// and the peak were shown at the end, then
//   "download_progress_bench: ratio <max(displays / 11, share / bare share / kShareLimit)>
//   (target <= 1)".
#include <QEventLoop>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "base/text.h"
#include "bench_support.h"
#include "bench_window.h"
#include "core/job.h"
#include "handlers/library/download.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace library = halvolauncher::handlers::library;
namespace job = halvolauncher::core::job;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecordsPerSecond = 10000;
constexpr auto kRun = std::chrono::seconds(5);
// The former absolute target (a 5 % busy share) over the bare window's share with the least load
// seen, as many changes over as long (0.9 %).
constexpr double kShareLimit = 5.0 / 0.9;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  auto created = halvobench::main_window();
  if (!created) return 1;
  auto& main = *created;
  main.set_current_page(4);
  main.library().set_download_game_name("Jogo de Teste");
  main.show();
  // The window's first frames are not part of the run.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

  int displays = 0;
  job::JobProgress last_shown;
  auto sink = library::progress_sink([&](const job::JobProgress& p, std::uint64_t peak) {
    ++displays;
    last_shown = p;
    library::show_progress(main.library(), p, peak, true, true);
  });

  const std::uint64_t total = std::uint64_t{kRecordsPerSecond} * 5 * 4096;
  constexpr std::uint64_t kPeak = 987654321;
  std::atomic<std::uint64_t> fed{0};
  QEventLoop loop;
  const double cpu_start = thread_cpu_seconds();
  const auto start = Clock::now();
  std::thread feeder([&] {
    const auto step = std::chrono::nanoseconds(1'000'000'000 / kRecordsPerSecond);
    auto next = Clock::now();
    const auto end = next + kRun;
    std::uint64_t n = 0;
    while (Clock::now() < end) {
      job::JobProgress p;
      p.done = ++n * 4096;
      p.total = total;
      p.detail.file_index = n / 100;
      p.detail.file_count = 500;
      // One record in the middle carries the peak; the others run slower.
      p.detail.network_rate = n == 20000 ? kPeak : 1000000 + n % 5000;
      p.detail.disk_rate = p.detail.network_rate;
      p.detail.file_name = "data/pack-" + std::to_string(n / 100) + ".bin";
      p.detail.remaining_secs = 5 - n / kRecordsPerSecond;
      sink(p);
      fed = n;
      next += step;
      std::this_thread::sleep_until(next);
    }
    hl::ui::post([&loop] { loop.quit(); });
  });
  loop.exec();
  feeder.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = thread_cpu_seconds() - cpu_start;
  // The display of the newest record follows within one frame.
  const auto settle = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  const double per_second = displays / wall;
  const double share = cpu / wall;
  // The reference: a bare window of the same size taking as many changes over as long, twice
  // after the run's own window is hidden; the better of the two.
  main.hide();
  QCoreApplication::processEvents();
  double reference_share = 1;
  {
    halvobench::BareWindow bare;
    if (!bare.ok()) return 1;
    const auto span = std::chrono::milliseconds(static_cast<int>(wall * 1e3));
    reference_share = std::min(bare.busy_share(displays, span), bare.busy_share(displays, span));
  }
  const bool newest = last_shown.done == fed.load() * 4096;
  const bool peak = main.library().state().download_peak_rate().toStdString() ==
                    hl::base::text::format_size(kPeak) + "/s";
  std::printf("records fed: %llu in %.2f s (%.0f per second)\n",
              static_cast<unsigned long long>(fed.load()), wall, fed.load() / wall);
  std::printf("displays: %d, %.2f per second (target <= 11)\n", displays, per_second);
  std::printf(
      "UI thread busy: %.3f s of %.2f s, %.2f %%; a bare window %.2f %% (target <= %.1f "
      "times)\n",
      cpu, wall, share * 100, reference_share * 100, kShareLimit);
  std::printf("newest record shown: %s, peak shown: %s\n", newest ? "yes" : "no",
              peak ? "yes" : "no");
  if (!newest || !peak) std::fprintf(stderr, "the last display is not the newest record's\n");
  return halvobench::report_ratio(
      "download_progress_bench", std::max(per_second / 11.0, share / reference_share / kShareLimit),
      "<=", 1, !newest || !peak);
}
