// Floods of presence frames that each ask for a refresh, over the real presence socket of the
// local backend into the launcher's presence handler and services: 5,000 "purchase"
// notifications (each an account re-read and a store catalog load) and 20,000
// friend_request_received frames (each a friends list sync). Per flood: the backend requests it
// caused, the process's most threads at once, and the UI thread's longest stall (the largest gap
// between two ticks of a 1 ms timer) from the flood's start until its refreshes have ended.
//   presence_refresh_bench   prints one line per flood, then
//   "presence_refresh_bench: ratio <most backend requests per frame / 0.05> (target <= 1.00)";
//   exit 0 when met. (One refresh per frame would be 2 requests a frame for the purchases, 3 for
//   the friend requests.)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/social_wiring.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "handlers/friends/sync.h"
#include "support/devserver.h"
#include "support/refresh_floods.h"
#include "support/temp_dir.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
using nlohmann::json;

namespace {

int threads_now() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "Threads:") {
      int n = 0;
      in >> n;
      return n;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Runs the event loop until `done`, with the stall and thread probe; the longest stall in ms and
// the most threads seen.
std::pair<double, int> run_until(const std::function<bool()>& done) {
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 worst = 0;
  int most = threads_now();
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
    most = std::max(most, threads_now());
    if (done()) QCoreApplication::exit(0);
  });
  clock.start();
  probe.start();
  QCoreApplication::exec();
  return {static_cast<double>(worst) / 1e6, most};
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);
  halvotest::TempDir dir;
  halvotest::DevServer server;
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};

  const std::string token = server.login("alice", "alice123");
  auto me =
      json::parse(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
  if (me.contains("user")) me = me["user"];
  auto config = core::config::default_config();
  config.api_url = server.base_url();
  config.own_save_path = dir.path() / "config.json";
  config.auth_token = token;
  core::auth::AuthUserInfo user;
  user.id = me["id"];
  user.username = me["username"];
  user.email = me["email"];
  config.auth_user = user;

  auto main = ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  ctx.main_window = main.as_weak();
  ctx.runtime = &runtime;
  ctx.app_state = hl::make_app_state(config, {}, core::GameId());
  ctx.backend = hl::make_shared_backend(server.base_url());
  auto services = std::make_shared<hl::Services>();
  ctx.services = services;
  auto store = halvotest::put_launcher_store(ctx, services);
  hl::main::register_social_services(*services, ctx, runtime, {});
  ctx.presence_slot->set(services->presence->presence_start(server.base_url(), token, "online"));
  hl::handlers::friends::sync(ctx, token, std::nullopt);
  // Connected once the backend lists the socket.
  run_until([&] {
    return server.call("GET", "/__devserver/presence").body.find(user.id) != std::string::npos;
  });

  const auto floods = halvotest::refresh_floods(ctx, store);
  double worst_per_frame = 0;
  // Over loopback a refresh ends within milliseconds: refreshes follow each other, one at a
  // time, for as long as a flood lasts.
  // The notice after the flood may show only for a moment: the flood's own toast, of another
  // kind, can show after it at its kind's turn. Every notice is seen as it fills the card.
  std::string last;
  bool last_shown = false;
  QObject watcher;
  QObject::connect(&main.state(), &ui::MainWindowState::notice_message_changed, &watcher, [&] {
    if (main.state().notice_message().toStdString() == last) last_shown = true;
  });
  for (const auto& flood : floods) {
    server.call("DELETE", "/__devserver/requests");
    const int threads_before = threads_now();
    // The frame after the flood: once it shows, the socket has delivered the flood.
    last = std::string("Fim: ") + flood.name;
    last_shown = false;
    const json marker{{"type", "error"}, {"message", last}};
    for (const auto& [frame, count] : {std::pair{flood.frame, flood.count}, std::pair{marker, 1}})
      server.call("POST", "/__devserver/presence/flood",
                  json{{"user_id", user.id}, {"frame", frame}, {"count", count}}.dump(),
                  {"Content-Type: application/json"});
    const auto [stall, threads] = run_until([&] { return last_shown && !flood.refreshing(); });
    const json log = server.requests();
    const int requests = static_cast<int>(log.size());
    worst_per_frame = std::max(worst_per_frame, static_cast<double>(requests) / flood.count);
    std::map<std::string, int> per_path;
    for (const auto& r : log) ++per_path[r.value("method", "") + " " + r.value("path", "")];
    std::string paths;
    for (const auto& [path, n] : per_path) paths += " " + path + " x" + std::to_string(n) + ";";
    // The backend's request log keeps the latest 500.
    std::printf(
        "%s, %d frames: %d%s backend requests (%s ), %d threads at most (%d before), longest UI "
        "stall %.1f ms\n",
        flood.name, flood.count, requests, requests >= 500 ? " or more" : "", paths.c_str(),
        threads, threads_before, stall);
    std::fflush(stdout);
  }
  ctx.presence_slot->clear();
  return halvobench::report_ratio("presence_refresh_bench", worst_per_frame / 0.05, "<=", 1.0);
}
