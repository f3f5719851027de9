// The launcher's presence handler on its socket thread while the UI thread is idle and while it
// is busy: the handler's wall time per presence notification (filter, snapshot update, the row
// change queued for the next UI turn) for 1,000 friends. The handler takes its locks briefly and
// only posts to the UI thread, so a busy UI thread must not slow it down.
//   presence_handler_bench   prints both figures, then
//   "presence_handler_bench: ratio <busy / idle> (target <= 1.50)"; exit 0 when met.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/presence_fanout.h"
#include "bench_support.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "ui/friend_item.h"
#include "ui/friend_rows.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFriends = 1000;
constexpr int kNotifications = 4000;
constexpr int kRounds = 9;
// One turn of the busy UI thread: this much work, then the next turn.
constexpr auto kBusyTurn = std::chrono::milliseconds(8);

std::vector<core::social::friends::FriendEntry> entries() {
  std::vector<core::social::friends::FriendEntry> out;
  for (int i = 0; i < kFriends; ++i) {
    core::social::friends::FriendEntry e;
    e.user_id = "user-" + std::to_string(i);
    e.username = "friend" + std::to_string(i);
    e.display_name = "Amigo " + std::to_string(i);
    e.status = "online";
    e.friendship_id = "fr-" + std::to_string(i);
    e.friendship_status = "accepted";
    out.push_back(std::move(e));
  }
  return out;
}

// Seconds per notification on the handler's thread while the UI thread runs its event loop,
// spinning through busy turns when `busy` (each also taking the AppState lock, as UI handlers
// do), applying the queued row changes in any case.
double run(const hl::HandlerContext& ctx, const core::presence::Handler& handler, bool busy,
           int round) {
  QTimer spin;
  QObject::connect(&spin, &QTimer::timeout, [&] {
    const auto until = Clock::now() + kBusyTurn;
    volatile unsigned sink = 0;
    while (Clock::now() < until) {
      for (int i = 0; i < 1000; ++i) sink = sink + static_cast<unsigned>(i);
      ctx.app_state->with([](hl::AppStateData& d) { return d.config.offline_mode; });
    }
  });
  if (busy) spin.start(0);
  double seconds = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    for (int k = 0; k < kNotifications; ++k) {
      core::presence::incoming::PresenceUpdate u;
      const int i = (k * 7 + round) % kFriends;
      u.user_id = "user-" + std::to_string(i);
      u.username = "friend" + std::to_string(i);
      u.status = (k + round) % 2 ? "away" : "online";
      handler(core::presence::WsServerNotification(std::move(u)));
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count() / kNotifications;
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  QCoreApplication::exec();
  worker.join();
  spin.stop();
  QCoreApplication::processEvents();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  auto main = ui::MainWindow::create_without_ui();

  auto config = core::config::default_config();
  core::auth::AuthUserInfo me;
  me.id = "user-me";
  me.username = "alice";
  config.auth_user = me;
  config.auth_token = "token";
  hl::HandlerContext ctx;
  ctx.main_window = main.as_weak();
  ctx.app_state = hl::make_app_state(config, {}, core::GameId());
  const auto list = entries();
  ctx.areas->social->friends->replace_snapshot(list);
  hl::handlers::friends::apply_snapshot(ctx, std::nullopt, hl::ui::collect_friend_items(list, {}),
                                        {}, static_cast<int>(list.size()), 0);
  const auto handler = hl::main::make_presence_handler(ctx, {});

  double idle = std::numeric_limits<double>::max();
  double busy = std::numeric_limits<double>::max();
  for (int round = 0; round < kRounds; ++round) {
    idle = std::min(idle, run(ctx, handler, false, round));
    busy = std::min(busy, run(ctx, handler, true, round));
  }
  std::printf("UI thread idle: %.2f us per notification (%d friends)\n", idle * 1e6, kFriends);
  std::printf("UI thread busy: %.2f us per notification\n", busy * 1e6);
  return halvobench::report_ratio("presence_handler_bench", busy / idle, "<=", 1.5);
}
