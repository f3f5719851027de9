// A 256 MiB launcher update streamed from the devserver over TLS on loopback into the updater
// window (the real QML window, offscreen): how many progress updates the window receives
// against (elapsed ms / 40) + 2, and the UI thread's CPU time over the download against a
// reference run right after each round: a bare window of the same size with the same number of
// items, taking the same number of progress lines (a status text and a bar's width) spread evenly
// over the same time, the order of the two swapped every round from the second on. The download
// runs on the blocking pool; the window only takes the posted progress lines.
//   update_progress_bench   prints "run k: N updates in T ms (allowed M), UI thread X ms of Y ms
//                           (Z %)" and "run k: reference ... R ms (S %)" per round, the UI time
//                           counted from each window's first frame; the ratio is the best round's
//                           share over the best reference share, target <= kTarget; more updates
//                           than allowed fail the run
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "context/app_state.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "core/self_update.h"
#include "lifecycle/lifecycle.h"
#include "self_update/self_update.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace self_update = halvolauncher::self_update;
namespace lifecycle = halvolauncher::lifecycle;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uintmax_t kPackageSize = 256ull << 20;
// The updater window's UI-thread share may be this many times the bare window's (see README.md).
constexpr double kTarget = 4.0;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The update stub padded with zeros to the package size: the new launcher that the update
// starts, which records its start and exits.
void write_package(const fs::path& path) {
  fs::copy_file(fs::path(HALVO_BIN_DIR) / "update_stub", path,
                fs::copy_options::overwrite_existing);
  fs::resize_file(path, kPackageSize);
  fs::permissions(path, fs::perms::owner_all);
}

struct Figures {
  long updates = 0;
  double allowed = 0;
  double ui_ms = 0;
  double elapsed_ms = 0;   // from the start of the update to its end
  double measured_ms = 0;  // from the window's first frame to the end
  int items = 0;           // the updater window's items at the end
  bool ok = false;
};

int count_items(const QQuickItem* item) {
  int n = 1;
  for (const QQuickItem* child : item->childItems()) n += count_items(child);
  return n;
}

// The reference: a bare window of the updater's size holding `items` items, of which a text and
// a bar take `updates` progress lines spread evenly over `duration_ms` from its first frame. The
// UI thread's CPU time over that time, in ms.
double reference_ui_ms(int items, long updates, double duration_ms) {
  const int fill = std::max(1, items - 4);  // the root, the repeater, the text and the bar
  const QByteArray qml = QByteArray(R"(import QtQuick
Window {
    width: 520; height: 330; color: "#161616"; visible: true
    property string status: ""
    property real progress: 0
    Repeater {
        model: )") + QByteArray::number(fill) +
                         R"(
        Rectangle { x: (index % 20) * 26; y: Math.floor(index / 20) * 20; width: 24; height: 18; color: "#262626" }
    }
    Text { y: 200; width: 472; horizontalAlignment: Text.AlignHCenter; text: status; color: "#a3a3a3" }
    Rectangle { y: 260; height: 8; width: 472 * progress; color: "#3b82f6" }
}
)";
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(qml, QUrl());
  std::unique_ptr<QObject> object(component.create());
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  if (window == nullptr) {
    std::fprintf(stderr, "reference window: %s\n", component.errorString().toUtf8().constData());
    return 0;
  }
  QEventLoop loop;
  double cpu_before = -1;
  QTimer tick;
  long sent = 0;
  const int interval = static_cast<int>(duration_ms / static_cast<double>(std::max(1L, updates)));
  QObject::connect(&tick, &QTimer::timeout, window, [&] {
    if (sent == updates) return loop.quit();
    ++sent;
    const double progress = static_cast<double>(sent) / static_cast<double>(updates);
    window->setProperty("progress", progress);
    window->setProperty(
        "status",
        QString("Baixando atualização: %1 MB de 256 MB").arg(static_cast<int>(progress * 256)));
  });
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
    if (cpu_before >= 0) return;
    cpu_before = thread_cpu_ms();
    tick.start(std::max(1, interval));
  });
  QTimer::singleShot(static_cast<int>(duration_ms) + 10'000, &loop, &QEventLoop::quit);
  loop.exec();
  return cpu_before >= 0 ? thread_cpu_ms() - cpu_before : 0;
}

Figures run_once(halvotest::DevServer& server, const fs::path& dir) {
  Figures f;
  const fs::path target = dir / "halvolauncher";
  { std::ofstream(target) << "#!/bin/sh\necho previous launcher\n"; }
  fs::permissions(target, fs::perms::owner_all);
  fs::remove(target.string() + ".old");
  core::self_update::UpdateSource source;
  source.base_url = server.base_url();
  source.ca_file = server.ca_file();
  source.loopback = true;
  source.target = target;

  auto found = core::self_update::fetch_manifest(source);
  if (!found || !*found) {
    std::fprintf(stderr, "no update found: %s\n",
                 found ? "none published" : found.error().chain().c_str());
    return f;
  }

  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  auto main = ui::MainWindow::create_without_ui();
  auto cfg = core::config::default_config();
  cfg.auto_update = false;
  auto state = hl::make_app_state(cfg, {}, core::GameId("the-mirehold"));
  auto life = std::make_shared<lifecycle::Lifecycle>();
  auto notices = std::make_shared<hl::notices::NoticeBoard>();
  auto updates = self_update::SelfUpdate::create({main.as_weak(), life, notices, &runtime});
  updates->set_source(source);
  life->init({main.as_weak(), state,
              std::make_shared<hl::Slot<std::shared_ptr<hl::PresenceChannel>>>(), updates, false,
              false, std::make_shared<hl::Services>(), notices});

  QElapsedTimer clock;
  clock.start();
  updates->start_update(**found);
  auto window = updates->open_window();
  if (!window) {
    std::fprintf(stderr, "the updater window did not open\n");
    runtime.shutdown(10s);
    return f;
  }
  // Every progress line the window receives; connected before any posted line can run.
  QObject::connect(&window->state(), &ui::UpdaterWindowState::status_text_changed, &window->state(),
                   [&] {
                     if (window->get_status_text().starts_with("Baixando atualização: "))
                       ++f.updates;
                   });
  // The UI thread's CPU time is counted from the window's first frame: loading and first drawing
  // the window is not progress work.
  qint64 measured_from = -1;
  double cpu_before = 0;
  QObject::connect(window->window(), &QQuickWindow::frameSwapped, window->window(), [&] {
    if (measured_from >= 0) return;
    measured_from = clock.elapsed();
    cpu_before = thread_cpu_ms();
  });
  const bool done =
      halvotest::ui::wait_until([&] { return life->shutdown_requested(); }, 10 * 60 * 1000);
  const qint64 ended = clock.elapsed();
  const double cpu_after = thread_cpu_ms();
  if (measured_from < 0) measured_from = ended;
  f.ui_ms = cpu_after - cpu_before;
  f.measured_ms = static_cast<double>(ended - measured_from);
  f.elapsed_ms = static_cast<double>(ended);
  f.allowed = f.elapsed_ms / 40 + 2;
  f.items = count_items(window->window()->contentItem());
  f.ok = done && window->get_progress() >= 1.0f;
  if (!f.ok)
    std::fprintf(stderr, "the update did not finish: failed=%d %s\n", window->get_failed(),
                 window->get_error_message().c_str());
  if (auto w = updates->open_window()) w->state().raise_open_launcher();
  runtime.shutdown(10s);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  halvotest::TempHome home;
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  halvotest::TempDir dir;
  halvotest::ScopedEnv stub_env{"HALVO_UPDATE_STUB_OUT", (dir / "stub-runs.txt").c_str()};
  const fs::path package = dir / "package.bin";
  write_package(package);
  halvotest::DevServer server(halvotest::DevServerOptions{
      .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  const nlohmann::json release{
      {"version", "0.3.20"}, {"package_file", package.string()}, {"fault", "none"}};
  if (server.call("POST", "/__devserver/launcher-release", release.dump()).status != 204) {
    std::fprintf(stderr, "the devserver refused the release\n");
    return 1;
  }

  const int rounds = halvobench::rounds_or(5);
  double best = 1e9;
  double best_reference = 1e9;
  bool failed = false;
  // The reference takes the figures of the latest update run (the first round's run goes first);
  // from the second round on the order swaps every round, so that load falls on both sides.
  Figures last;
  auto reference = [&](const Figures& f, int r) {
    const double reference_ms = reference_ui_ms(f.items, f.updates, f.measured_ms);
    const double reference_share = f.measured_ms > 0 ? reference_ms / f.measured_ms : 1;
    std::printf("run %d: reference %d items, %ld lines over %.0f ms: %.1f ms (%.2f %%)\n", r,
                f.items, f.updates, f.measured_ms, reference_ms, reference_share * 100);
    if (reference_ms <= 0)
      failed = true;
    else
      best_reference = std::min(best_reference, reference_share);
  };
  for (int r = 1; r <= rounds; ++r) {
    const bool reference_first = r % 2 == 0;
    if (reference_first) reference(last, r);
    const Figures f = run_once(server, dir.path());
    failed = failed || !f.ok;
    const double share = f.measured_ms > 0 ? f.ui_ms / f.measured_ms : 1;
    std::printf(
        "run %d: %ld updates in %.0f ms (allowed %.0f), UI thread %.1f ms of %.0f ms (%.2f %%)\n",
        r, f.updates, f.elapsed_ms, f.allowed, f.ui_ms, f.measured_ms, share * 100);
    if (static_cast<double>(f.updates) > f.allowed) {
      std::printf("run %d: more progress updates than allowed\n", r);
      failed = true;
    }
    if (f.ok) {
      best = std::min(best, share);
      last = f;
    }
    if (!reference_first && last.ok) reference(last, r);
  }
  std::printf("UI thread share: updater window %.2f %%, bare window %.2f %%\n", best * 100,
              best_reference * 100);
  return halvobench::report_ratio("update_progress", best / best_reference, "<=", kTarget, failed);
}
