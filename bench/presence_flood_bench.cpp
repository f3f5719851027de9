// A presence flood against the launcher's presence handler, with the real main window and toast
// window shown offscreen: 300,000 platform error frames (each a toast), 100,000 direct messages
// from a user who is no friend (each dropped with a warning), 100,000 from a friend with his
// conversation closed (each counted on his row, the latest one a toast) and 100,000 of the
// player's own presence updates (each an own-status line) and 100,000 inbox notifications (each
// a new row in the inbox, and a toast), fed from another thread as fast as the handler takes
// them. Per flood: the UI thread's longest stall (the largest gap
// between two ticks of a 1 ms timer, from the flood's start until the posted work has run), the
// closures posted to the UI thread, the toasts shown and the log lines written.
//   presence_flood_bench   prints one line per flood and round, then
//   "presence_flood_bench: ratio <longest stall / an idle timer's longest gap after each round>
//   (target <= 50 ms / that gap alone)"; exit 0 when met.
// HALVO_BENCH_ROUNDS sets the rounds (default 3); each flood's figure is its best round.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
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
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/presence_fanout.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/logging/logging.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "ui/friend_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/toast_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace incoming = core::presence::incoming;
namespace fs = std::filesystem;

namespace {

constexpr double kTargetMs = 50.0;
constexpr std::chrono::milliseconds kSettle{600};

// Counts the closures posted to the UI thread: each arrives as one meta-call event on the
// application object.
class PostCounter : public QObject {
 public:
  int posts = 0;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++posts;
    return false;
  }
};

struct Figures {
  double stall_ms = 0;
  int posts = 0;
  int toasts = 0;
  long log_lines = 0;
};

long count_lines(const fs::path& dir) {
  long n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) ++n;
  }
  return n;
}

// Standard output goes to /dev/null while it lives (the log writes each line there too).
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// One flood: a fresh handler and log, the notifications fed from a worker thread while the UI
// thread runs its event loop with the stall probe; ends once the worker is done and the posted
// work (including coalesced notices still waiting for their interval) has run.
Figures run(const hl::HandlerContext& ctx, const ui::MainWindow& main,
            const std::function<core::presence::WsServerNotification(int)>& make, int count,
            const fs::path& logs) {
  fs::remove_all(logs);
  fs::create_directories(logs);
  setenv("HALVOLAUNCHER_LOGS_DIR", logs.c_str(), 1);
  Figures out;
  {
    QuietStdout quiet;
    auto guard = core::logging::init();
    {
      const auto handler = hl::main::make_presence_handler(ctx, {});
      PostCounter counter;
      qApp->installEventFilter(&counter);
      const auto changed = QObject::connect(
          &main.state(), &ui::MainWindowState::notice_message_changed, [&] { ++out.toasts; });
      QElapsedTimer clock;
      qint64 last = 0;
      qint64 worst = 0;
      QTimer probe;
      probe.setTimerType(Qt::PreciseTimer);
      probe.setInterval(1);
      QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
      });
      clock.start();
      probe.start();
      std::thread worker([&] {
        for (int i = 0; i < count; ++i) handler(make(i));
        // Runs after every closure the flood posted; then a while for a coalesced notice still
        // waiting for its turn.
        // exit(): quit() asks the windows to close, which the main window refuses.
        ui::post([] { QTimer::singleShot(kSettle, [] { QCoreApplication::exit(0); }); });
      });
      QCoreApplication::exec();
      worker.join();
      probe.stop();
      const qint64 now = clock.nsecsElapsed();
      worst = std::max(worst, now - last);
      QObject::disconnect(changed);
      qApp->removeEventFilter(&counter);
      out.posts = counter.posts;
      out.stall_ms = static_cast<double>(worst) / 1e6;
    }
    core::logging::shutdown();
  }
  out.log_lines = count_lines(logs);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  const char* rounds_env = std::getenv("HALVO_BENCH_ROUNDS");
  const int rounds = rounds_env ? std::max(1, std::atoi(rounds_env)) : 3;
  // HALVO_BENCH_SCALE divides the flood sizes (quick runs).
  const char* scale_env = std::getenv("HALVO_BENCH_SCALE");
  const int scale = scale_env ? std::max(1, std::atoi(scale_env)) : 1;

  auto main = halvobench::main_window();
  auto toast = ui::ToastWindow::create();
  if (!main || !toast) {
    if (!toast) std::fprintf(stderr, "toast window: %s\n", toast.error().chain().c_str());
    return halvobench::report_ratio("presence_flood_bench", 0, "<=", 1.0, true);
  }
  main->window()->resize(1040, 640);
  main->show();
  halvobench::frame(main->window());

  auto config = core::config::default_config();
  core::auth::AuthUserInfo me;
  me.id = "user-me";
  me.username = "alice";
  config.auth_user = me;
  config.auth_token = "token";
  hl::HandlerContext ctx;
  ctx.main_window = main->as_weak();
  ctx.app_state = hl::make_app_state(config, {}, core::GameId());
  ctx.services = std::make_shared<hl::Services>();
  ctx.notices->set_toast_window(toast->as_weak());
  core::social::friends::FriendEntry bruno;
  bruno.user_id = "user-bruno";
  bruno.username = "bruno";
  bruno.status = "online";
  bruno.friendship_id = "fr-1";
  bruno.friendship_status = "accepted";
  ctx.areas->social->friends->replace_snapshot({bruno});
  ui::FriendItem row;
  row.user_id = bruno.user_id;
  row.username = bruno.username;
  row.status = bruno.status;
  hl::handlers::friends::apply_snapshot(ctx, std::nullopt, {row}, {}, 1, 0);

  const fs::path logs =
      fs::temp_directory_path() / ("presence_flood_bench." + std::to_string(getpid()));
  const struct {
    const char* name;
    int count;
    std::function<core::presence::WsServerNotification(int)> make;
  } floods[] = {
      {"platform errors", 300000,
       [](int i) {
         return core::presence::WsServerNotification(
             incoming::Error{"Limite de mensagens excedido (" + std::to_string(i) + ")"});
       }},
      {"stranger's messages", 100000,
       [](int i) {
         incoming::DirectMessage m;
         m.id = "m-" + std::to_string(i);
         m.sender_id = "user-stranger";
         m.sender_username = "spam";
         m.sender_display_name = "Spam";
         m.sender_avatar_letter = "S";
         m.recipient_id = "user-me";
         m.content = "compre agora";
         return core::presence::WsServerNotification(std::move(m));
       }},
      {"a friend's messages", 100000,
       [](int i) {
         incoming::DirectMessage m;
         m.id = "m-" + std::to_string(i);
         m.sender_id = "user-bruno";
         m.sender_username = "bruno";
         m.sender_display_name = "Bruno";
         m.sender_avatar_letter = "B";
         m.recipient_id = "user-me";
         m.content = "mensagem " + std::to_string(i);
         m.created_at = "2026-01-01T10:00:00Z";
         return core::presence::WsServerNotification(std::move(m));
       }},
      {"own presence updates", 100000,
       [](int) {
         incoming::PresenceUpdate u;
         u.user_id = "user-me";
         u.username = "alice";
         u.status = "online";
         return core::presence::WsServerNotification(std::move(u));
       }},
      {"inbox notifications", 100000,
       [](int i) {
         incoming::Notification n;
         n.notification.id = "n-" + std::to_string(i);
         n.notification.kind = "profile_comment";
         n.notification.title = "Novo recado " + std::to_string(i);
         n.notification.body = "Oi";
         n.notification.actor_username = "bruno";
         return core::presence::WsServerNotification(std::move(n));
       }},
  };
  double worst_best = 0, idle_best = 1e300;
  for (const auto& flood : floods) {
    Figures best;
    best.stall_ms = 1e300;
    for (int r = 0; r < rounds; ++r) {
      const Figures f = run(ctx, *main, flood.make, flood.count / scale, logs);
      std::printf(
          "%s, %d: longest UI stall %.1f ms, %d posts to the UI thread, %d toasts, %ld log lines\n",
          flood.name, flood.count / scale, f.stall_ms, f.posts, f.toasts, f.log_lines);
      std::fflush(stdout);
      if (f.stall_ms < best.stall_ms) best = f;
      idle_best = std::min(idle_best, halvobench::idle_gap_ms(std::chrono::milliseconds(500)));
    }
    std::printf("%s: best round %.1f ms\n", flood.name, best.stall_ms);
    worst_best = std::max(worst_best, best.stall_ms);
  }
  fs::remove_all(logs);
  std::printf("reference: an idle 1 ms timer's longest gap, best of the rounds: %.1f ms\n",
              idle_best);
  return halvobench::report_ratio("presence_flood_bench", worst_best / idle_best,
                                  "<=", kTargetMs / halvobench::kIdleGapAloneMs);
}
