#pragma once

// The account handlers' test bench: the real devserver, a configuration saved to a temporary
// file with its tokens in the session's keyring, the runtime, real presence, and the two
// windows without QML (their state is what the handlers write).

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/presence_link.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/auth/login_window.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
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
    context.handlers.backend = hl::make_backend_client(server.base_url());
    auto services = std::make_shared<hl::Services>();
    hl::main::wire_presence_service(*services, *runtime);
    context.handlers.services = services;
    context.window->set(login);
  }
  ~AuthBench() {
    context.window->clear();
    runtime->shutdown(std::chrono::seconds(5));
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
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::ui::LoginWindow login = hl::ui::LoginWindow::create_without_ui();
  hl::handlers::auth::LoginContext context;
};

}  // namespace halvotest::auth
