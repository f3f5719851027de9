#pragma once

// The account handlers' test bench: the real devserver, a configuration saved to a temporary
// file with its tokens in the session's keyring, the runtime, real presence, and the two
// windows without QML (their state is what the handlers write).

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/presence_link.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/auth/account_state.h"
#include "handlers/auth/login_window.h"
#include "support/devserver.h"
#include "support/presence_only.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/post.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"

namespace halvotest::auth {

namespace hl = halvolauncher;

class AuthBench {
 public:
  AuthBench() {
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    cfg.own_save_path = config_file();
    cfg.selected_game_id = "not-owned";
    context.handlers.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("not-owned"));
    context.handlers.main_window = main.as_weak();
    context.handlers.runtime = runtime.get();
    context.handlers.backend = hl::make_shared_backend(server.base_url());
    auto services = std::make_shared<hl::Services>();
    services->presence = std::make_shared<halvotest::PresenceOnly>(*runtime);
    context.handlers.services = services;
    context.window->set(login);
    // The top bar's and the wallet's views of the account, as start-up sets them.
    hl::handlers::auth::set_account_parts(*context.handlers.account_scope);
  }
  ~AuthBench() {
    context.window->clear();
    serial->shutdown(std::chrono::seconds(5));
    runtime->shutdown(std::chrono::seconds(5));
  }

  // Runs `act` with the handlers' blocking work on a pool of one thread, then waits until that
  // work and what it posted to the UI thread have finished (a few rounds, for work started by
  // work): an absence checked afterwards holds.
  void finish_work_of(const std::function<void()>& act) {
    auto* shared = context.handlers.runtime;
    context.handlers.runtime = serial.get();
    act();
    context.handlers.runtime = shared;
    for (int round = 0; round < 3; ++round) {
      serial->spawn_blocking([] {}).wait();  // one thread: every earlier job has ended
      auto ran = std::make_shared<bool>(false);
      hl::ui::post([ran] { *ran = true; });
      ASSERT_TRUE(wait([&] { return *ran; }));
    }
  }

  // The two windows with their QML, shown as the launcher shows them (the login window is
  // created by its first showing).
  void use_real_windows() {
    auto real = hl::ui::MainWindow::create();
    ASSERT_TRUE(real.has_value()) << real.error().chain();
    main = *real;
    context.handlers.main_window = main.as_weak();
    context.window->clear();
    hl::handlers::auth::show_login_window(context);
    auto shown = context.window->get();
    ASSERT_TRUE(shown.has_value());
    login = *shown;
  }

  std::filesystem::path config_file() const { return home.root() / "config.json"; }
  hl::core::config::LauncherConfig config() const {
    return context.handlers.app_state->with([](hl::AppStateData& d) { return d.config; });
  }
  // Signs in through the login form and waits for the main window.
  void sign_in(const std::string& user, const std::string& password) {
    hl::handlers::auth::login(context, user, password);
    ASSERT_TRUE(wait([&] { return main.state().logged_in() && !login.get_busy(); }));
  }
  static bool wait(const std::function<bool()>& done) {
    return halvotest::ui::wait_until(done, 15000);
  }
  // The requests the devserver received for the path.
  std::vector<nlohmann::json> requests_to(const std::string& path) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests())
      if (r.value("path", "") == path) out.push_back(r);
    return out;
  }
  // Open presence sockets per user id.
  nlohmann::json presence() const {
    return nlohmann::json::parse(server.call("GET", "/__devserver/presence").body);
  }

  TempHome home;
  DevServer server;
  std::unique_ptr<hl::core::runtime::Runtime> runtime =
      std::make_unique<hl::core::runtime::Runtime>();
  std::unique_ptr<hl::core::runtime::Runtime> serial = std::make_unique<hl::core::runtime::Runtime>(
      hl::core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1});
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::ui::LoginWindow login = hl::ui::LoginWindow::create_without_ui();
  hl::handlers::auth::LoginContext context;
};

}  // namespace halvotest::auth
