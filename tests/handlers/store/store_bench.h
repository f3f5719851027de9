#pragma once

// The store handlers' test bench: the real devserver, a configuration saved to a temporary file
// with its tokens in the session's keyring, the runtime, and the main window without QML (its
// state is what the handlers write). The neighbouring services the handlers hand over to (the
// library view, the store catalog load) are recorded as they are called.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/auth/account_state.h"
#include "support/devserver.h"
#include "support/services.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace halvotest::store {

namespace hl = halvolauncher;

class StoreBench {
  // The library refreshes, as the owned ids each view carries.
  struct RecordedLibrary final : halvotest::NoLibrary {
    explicit RecordedLibrary(StoreBench* bench) : bench(bench) {}
    void refresh_library_view(const hl::ui::Weak<hl::ui::MainWindow>&,
                              const hl::LibraryView& d) override {
      bench->library_refreshes.push_back(
          d.config.auth_user
              ? d.config.auth_user->owned_game_ids.value_or(std::vector<std::string>{})
              : std::vector<std::string>{});
    }
    StoreBench* bench;
  };
  // The catalog loads, as the owned ids each one asks with.
  struct RecordedCatalogLoads final : halvotest::NoStore {
    explicit RecordedCatalogLoads(StoreBench* bench) : bench(bench) {}
    void load_store_catalog(const hl::core::auth::AuthClient&, std::vector<std::string> owned,
                            hl::ui::Weak<hl::ui::MainWindow>) override {
      std::lock_guard lock(bench->catalog_mutex);
      bench->catalog_loads.push_back(std::move(owned));
    }
    StoreBench* bench;
  };

 public:
  StoreBench() {
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    cfg.own_save_path = config_file();
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("x"));
    ctx.main_window = main.as_weak();
    ctx.runtime = runtime.get();
    ctx.backend = hl::make_shared_backend(server.base_url());
    auto services = std::make_shared<hl::Services>();
    services->library = std::make_shared<RecordedLibrary>(this);
    services->store = std::make_shared<RecordedCatalogLoads>(this);
    ctx.services = services;
    // The top bar's and the wallet's views of the account, as start-up sets them.
    hl::handlers::auth::set_account_parts(*ctx.account_scope);
  }
  ~StoreBench() { runtime->shutdown(std::chrono::seconds(5)); }

  std::filesystem::path config_file() const { return home.root() / "config.json"; }
  hl::core::config::LauncherConfig config() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  }
  // Signs in through the API and stores the session as start-up would.
  void sign_in(const std::string& user, const std::string& password) {
    const std::string token = server.login(user, password);
    auto me = nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
    auto info = hl::base::json::read<hl::core::auth::AuthUserInfo>(me["user"].dump());
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.auth_token = token;
      d.config.auth_user = *info;
      return 0;
    });
  }
  std::string token() const {
    return ctx.app_state->with(
        [](hl::AppStateData& d) { return d.config.auth_token.value_or(""); });
  }
  static bool wait(const std::function<bool()>& done) {
    return halvotest::ui::wait_until(done, 15000);
  }
  // The work the handlers spawned has finished and its posts have run.
  bool settled() { return halvotest::ui::wait_for_work(*runtime, 15000); }
  std::vector<nlohmann::json> requests_to(const std::string& path) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests())
      if (r.value("path", "") == path) out.push_back(r);
    return out;
  }
  std::vector<std::vector<std::string>> catalog_loads_seen() {
    std::lock_guard lock(catalog_mutex);
    return catalog_loads;
  }

  TempHome home;
  DevServer server;
  std::unique_ptr<hl::core::runtime::Runtime> runtime =
      std::make_unique<hl::core::runtime::Runtime>();
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  std::vector<std::vector<std::string>> library_refreshes;  // owned ids seen by each refresh
  std::mutex catalog_mutex;
  std::vector<std::vector<std::string>> catalog_loads;  // owned ids of each catalog reload
};

}  // namespace halvotest::store
