#pragma once

// Shared by the friends floods' benchmarks: the launcher's presence handler and services over the
// local backend's presence socket, signed in as alice, whose friend list the backend answers with
// `friends` generated friends (about 390 bytes each), the real friends window open offscreen
// (its QML, the sync's rows), and the probes: the UI thread's longest stall (the largest gap
// between two ticks of a 1 ms timer, the UI's answer time), the whole-list fetches the backend
// saw and the resident memory.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <nlohmann/json.hpp>

#include "app/social_wiring.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "ui/windows/main_window.h"

namespace halvobench {

namespace hl = halvolauncher;

// The id of the generated friend `i`.
inline std::string flood_friend_id(int i) {
  char id[40];
  std::snprintf(id, sizeof id, "f0000000-0000-4000-8000-%012d", i);
  return id;
}

class FriendsFlood {
 public:
  explicit FriendsFlood(int friends) {
    token_ = server.login("alice", "alice123");
    auto me = nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token_}).body);
    if (me.contains("user")) me = me["user"];
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < friends; ++i)
      list.push_back({{"friendship_id", "fr-" + std::to_string(i)},
                      {"user_id", flood_friend_id(i)},
                      {"account_id", 20000 + i},
                      {"username", "amigo" + std::to_string(i)},
                      {"display_name", "Amigo Número " + std::to_string(i)},
                      {"avatar_url", "http://127.0.0.1:1/avatars/" + std::to_string(i) + ".png"},
                      {"status", i % 3 == 0 ? "online" : "offline"},
                      {"current_game_id", nullptr},
                      {"rich_presence", nullptr},
                      {"friendship_status", "accepted"},
                      {"since", "2026-01-01T10:00:00Z"}});
    server.add_fault({{"path", "/api/friends"}, {"status", 200}, {"body", list.dump()}});
    auto config = hl::core::config::default_config();
    config.api_url = server.base_url();
    config.own_save_path = dir.path() / "config.json";
    config.auth_token = token_;
    hl::core::auth::AuthUserInfo user;
    user.id = me["id"];
    user.username = me["username"];
    user.email = me["email"];
    config.auth_user = user;
    user_id_ = user.id;
    main_.emplace(hl::ui::MainWindow::create_without_ui());
    // A notice may show only for a moment (another kind's takes the card at its turn): each is
    // seen as it fills the card.
    QObject::connect(&main_->state(), &hl::ui::MainWindowState::notice_message_changed, &watcher_,
                     [this] {
                       const auto text = main_->state().notice_message().toStdString();
                       if (text.starts_with("Fim")) last_end_ = text;
                     });
    ctx.main_window = main_->as_weak();
    ctx.runtime = &runtime;
    ctx.app_state = hl::make_app_state(config, {}, hl::core::GameId());
    ctx.backend = hl::make_shared_backend(server.base_url());
    services_ = std::make_shared<hl::Services>();
    ctx.services = services_;
    hl::main::register_social_services(*services_, ctx, runtime, {});
    ctx.presence_slot->set(
        services_->presence->presence_start(server.base_url(), token_, "online"));
    run_until([&] {
      return server.call("GET", "/__devserver/presence").body.find(user_id_) != std::string::npos;
    });
  }
  ~FriendsFlood() {
    ctx.presence_slot->clear();
    runtime.shutdown(std::chrono::seconds(5));
  }

  // Opens the friends window as its menu entry does and waits for its rows.
  bool open_window(std::size_t rows) {
    hl::handlers::friends::open_friends_window(ctx);
    auto& s = *ctx.areas->social->friends;
    run_until([&] { return s.window_rows && s.window_rows->size() >= rows; }, 60000);
    return s.window_rows && s.window_rows->size() >= rows;
  }

  // Runs the event loop until `done` (or `limit_ms`) with the 1 ms probe: the longest gap in ms.
  static double run_until(const std::function<bool()>& done, int limit_ms = 120000) {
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
      if (done() || now > static_cast<qint64>(limit_ms) * 1000000) QCoreApplication::exit(0);
    });
    clock.start();
    probe.start();
    QCoreApplication::exec();
    return static_cast<double>(worst) / 1e6;
  }

  void push(const nlohmann::json& frame, int count) const { push_to(user_id_, frame, count); }
  // The same to the presence connection of `user_id`.
  void push_to(const std::string& user_id, const nlohmann::json& frame, int count) const {
    server.call("POST", "/__devserver/presence/flood",
                nlohmann::json{{"user_id", user_id}, {"frame", frame}, {"count", count}}.dump(),
                {"Content-Type: application/json"});
  }
  // Connects the presence of the account of `token` in place of the one connected.
  void start_presence(const std::string& token) {
    ctx.presence_slot->set(services_->presence->presence_start(server.base_url(), token, "online"));
  }
  // GET /api/friends requests since the log was last cleared.
  int list_fetches() const {
    int n = 0;
    for (const auto& r : server.requests())
      n += r.value("method", "") == "GET" && r.value("path", "") == "/api/friends";
    return n;
  }
  static double settled_rss() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    malloc_trim(0);
    return rss_mib();
  }
  const std::string& user_id() const { return user_id_; }
  // The latest notice shown whose text starts with "Fim" (the floods' last frames).
  const std::string& end_notice() const { return last_end_; }

  halvotest::TempDir dir;
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 2}};
  hl::HandlerContext ctx;

 private:
  std::string token_;
  std::string user_id_;
  std::optional<hl::ui::MainWindow> main_;
  std::shared_ptr<hl::Services> services_;
  QObject watcher_;
  std::string last_end_;
};

// The UI's answer time, sampled while it runs: a thread posts a probe to the UI thread every
// `every` and the UI thread notes how long each waited (behind the posts queued before it and
// the work running). The samples are the UI thread's alone; read them after stop().
class AnswerProbe {
 public:
  explicit AnswerProbe(std::chrono::microseconds every = std::chrono::microseconds(2000))
      : every_(every) {
    answers_.reserve(1 << 16);
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto posted = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            &receiver_,
            [this, posted] {
              answers_.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - posted)
                                     .count());
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_until(posted + every_);
      }
    });
  }
  ~AnswerProbe() { stop(); }
  AnswerProbe(const AnswerProbe&) = delete;
  AnswerProbe& operator=(const AnswerProbe&) = delete;

  // Ends the sampling; the probes still queued are answered (and counted) first. UI thread.
  void stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  const std::vector<double>& answers() const { return answers_; }
  // The answer time at quantile `q` (0..1) of the samples, in ms; 0 without samples.
  double quantile(double q) const {
    if (answers_.empty()) return 0;
    auto sorted = answers_;
    const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.end());
    return sorted[at];
  }

 private:
  const std::chrono::microseconds every_;
  QObject receiver_;
  std::vector<double> answers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline nlohmann::json friend_request_frame(int i) {
  return {{"type", "friend_request_received"},
          {"friendship_id", "req-" + std::to_string(i)},
          {"from_user_id", "e0000000-0000-4000-8000-" + std::to_string(100000000000 + i)},
          {"from_username", "pedido" + std::to_string(i)},
          {"from_display_name", "Pedido " + std::to_string(i)},
          {"from_account_id", 50000 + i},
          {"from_avatar_url", ""},
          {"sent_at", "2026-01-01T10:00:00Z"}};
}

// A system notification pushed in the floods' batch `i`.
inline nlohmann::json system_notice_frame(int i) {
  return {{"type", "notification"},
          {"notification",
           {{"id", "n-" + std::to_string(i)},
            {"kind", "system"},
            {"title", "Aviso do sistema"},
            {"body", "Manutenção programada"},
            {"actor_username", nullptr},
            {"created_at", "2026-01-01T10:00:00Z"},
            {"read", false}}}};
}

}  // namespace halvobench
