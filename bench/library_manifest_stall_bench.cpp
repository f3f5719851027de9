// The UI thread while the library handles a game whose manifest lists a great many files
// (default 300,000, 57 MB of manifest text): the devserver serves the signed manifest of an owned
// public game, the real main window (offscreen, QML) runs the library's handlers as start-up
// wires them, and a 1 ms timer on the UI thread measures the gaps between its ticks.
//   library_manifest_stall_bench [FILES]
// Two phases: the status check (catalog, manifest fetch and read, the check of the empty game
// folder, until the panel offers "INSTALAR ("), then the download start through the action button
// until its task has ended and the panel shows its outcome (the objects are not served: the first
// fetch fails it, "Download interrompido"). Prints each
// phase's longest UI-thread stall and wall time, the resident memory (VmRSS) before the check,
// once the check has let go of what it does not keep, and after the download task, then
//   "library_manifest_stall_bench: ratio <longest stall / 50 ms> (target <= 1)"; exit 0 when met.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/encoding.h"
#include "base/text.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/byte_io.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"
#include "core/runtime.h"
#include "manifest_bench_data.h"
#include "platform/memory.h"
#include "support/game_server.h"
#include "support/library_wiring.h"
#include "support/temp_home.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace cc = halvolauncher::core::content_crypto;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kGame = "big-game";

// The largest gap between two ticks of a 1 ms timer on the UI thread since the last take().
class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
  }
  double take_ms() {
    tick();
    const double ms = static_cast<double>(worst_) / 1e6;
    worst_ = 0;
    return ms;
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    worst_ = std::max(worst_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
};

// The resident memory once it has stopped falling: the UI thread's loop runs while work that
// ended on other threads frees its memory (sampled every 50 ms until 1 s passes without a drop,
// at most 20 s).
double settled_rss_mib() {
  double low = halvobench::rss_mib();
  auto last_drop = Clock::now();
  const auto end = Clock::now() + 20s;
  while (Clock::now() - last_drop < 1s && Clock::now() < end) {
    const auto next = Clock::now() + 50ms;
    while (Clock::now() < next) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double now = halvobench::rss_mib();
    if (now < low - 0.5) {
      low = now;
      last_drop = Clock::now();
    }
  }
  return low;
}

// Runs the UI thread's event loop until `done` holds (false after `limit`).
bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Replaces the release's manifest with `text`, signed with the development publisher key.
bool publish_manifest(const fs::path& release, const std::string& text) {
  auto key_file = core::byte_io::read_whole_file(fs::path(HALVO_SOURCE_DIR) /
                                                 "tools/devserver/dev-keys/publisher.key");
  if (!key_file) return false;
  auto key = hl::base::encoding::from_hex(hl::base::text::trim(
      std::string_view(reinterpret_cast<const char*>(key_file->data()), key_file->size())));
  if (!key) return false;
  auto sig = cc::sign_detached(*key, cc::manifest_label(), {kGame, "linux"},
                               cc::sha256(cc::as_bytes(text)));
  if (!sig) return false;
  const std::string sig_line = *sig + "\n";
  return core::byte_io::write_file_atomic(release / "manifest.json", cc::as_bytes(text)) &&
         core::byte_io::write_file_atomic(release / "manifest.json.sig", cc::as_bytes(sig_line));
}

std::string str(const QString& s) { return s.toStdString(); }

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  // The launcher's allocator settings, as its main sets them.
  hl::platform::memory::tune_for_large_buffers();
  halvobench::default_to_offscreen();
  const std::size_t n = halvobench::file_count(argc, argv);
  QGuiApplication app(argc, argv);
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  halvotest::GameServer server({{kGame, "Jogo Grande", true, std::nullopt, {}}}, {"alice"});
  server.pack(kGame, "1.0.0", {{"bin/game", "binary"}}, "bin/game");
  const std::string text = halvobench::manifest_text(n);
  if (!publish_manifest(server.root() / "releases" / kGame, text)) {
    std::fprintf(stderr, "could not publish the manifest\n");
    return 1;
  }

  auto cfg = halvotest::library_config(server.server(), {kGame}, home.root() / "library");

  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  auto created = halvobench::main_window();
  if (!created) return 1;
  hl::ui::MainWindow& main = *created;
  main.set_current_page(hl::ui::Page::Library);
  main.show();
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

  hl::HandlerContext ctx;
  auto services = std::make_shared<hl::Services>();
  halvotest::wire_library(ctx, main, runtime, services, std::move(cfg), core::GameId(kGame));
  auto label = [&] { return str(main.library().state().game_action_label()); };
  auto title = [&] { return str(main.library().state().game_status_title()); };

  const double rss_before = settled_rss_mib();
  StallProbe probe;
  std::printf("%zu files, %.1f MB of manifest text (load %s)\n", n,
              static_cast<double>(text.size()) / 1e6, load_average().c_str());
  // The status check, from the catalog's reload to the offer to install.
  auto t0 = Clock::now();
  services->library->reload_catalog(ctx.app_state, ctx.main_window);
  if (!run_until([&] { return label().starts_with("INSTALAR ("); }, 300s)) {
    std::fprintf(stderr, "no offer to install: %s | %s\n", title().c_str(), label().c_str());
    return 1;
  }
  const double check_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const double check_stall = probe.take_ms();
  std::printf("  %-40s %9.1f ms (%.1f s, \"%s\")\n", "status check: longest UI stall", check_stall,
              check_s, title().c_str());
  const double rss_checked = settled_rss_mib();
  std::printf("  %-40s %9.1f MiB before, %.1f MiB after (%+.1f MiB)\n",
              "status check: resident memory", rss_before, rss_checked, rss_checked - rss_before);
  probe.take_ms();

  // The download start, until its task has ended.
  auto task_running = [&] {
    return ctx.app_state->with(
        [&](hl::AppStateData&) { return ctx.app_state->jobs().downloading(); });
  };
  t0 = Clock::now();
  main.library().invoke_play_game();
  const double click_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (!run_until([&] { return !task_running() && title() == "Download interrompido"; }, 300s)) {
    std::fprintf(stderr, "the download task did not end: %s\n", title().c_str());
    return 1;
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const double start_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const double start_stall = probe.take_ms();
  std::printf("  %-40s %9.1f ms (the click %.1f ms, %.1f s to the task's end, \"%s\")\n",
              "download start: longest UI stall", start_stall, click_ms, start_s, title().c_str());
  std::printf("  %-40s %9.1f MiB\n", "after the download task: resident memory", settled_rss_mib());
  runtime.shutdown(20s);
  return halvobench::report_ratio("library_manifest_stall_bench",
                                  std::max(check_stall, start_stall) / 50.0, "<=", 1.0);
}
