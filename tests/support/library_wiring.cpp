#include "support/library_wiring.h"

#include <utility>

#include "app/session_host.h"
#include "context/app_state.h"
#include "core/config/store.h"
#include "handlers/library/callbacks.h"

namespace halvotest {

namespace hl = halvolauncher;

hl::core::config::LauncherConfig library_config(const DevServer& server,
                                                std::vector<std::string> owned,
                                                const std::filesystem::path& library_dir) {
  auto cfg = hl::core::config::default_config();
  cfg.api_url = server.base_url();
  cfg.server_url = server.base_url();
  cfg.auth_token = server.login("alice", "alice123");
  cfg.auth_user.emplace();
  cfg.auth_user->username = "alice";
  cfg.auth_user->owned_game_ids = std::move(owned);
  cfg.install_dir = library_dir;
  cfg.library_folders = {{library_dir, "Biblioteca", true}};
  return cfg;
}

void wire_library(hl::HandlerContext& ctx, hl::ui::MainWindow& main,
                  hl::core::runtime::Runtime& runtime,
                  const std::shared_ptr<hl::Services>& services,
                  hl::core::config::LauncherConfig config, const hl::core::GameId& selected) {
  ctx.app_state = hl::make_app_state(std::move(config), {}, selected);
  ctx.main_window = main.as_weak();
  ctx.runtime = &runtime;
  ctx.config = hl::ConfigFiles(&runtime, hl::core::config::store_from_environment());
  ctx.services = services;
  hl::handlers::library::register_services(*services, ctx);
  hl::handlers::library::register_callbacks(main.library(), ctx, hl::main::make_session_host(ctx));
}

}  // namespace halvotest
