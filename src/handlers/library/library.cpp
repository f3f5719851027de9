#include "handlers/library/library.h"

#include "core/config/store.h"

namespace halvolauncher::handlers::library {

SharedLibrary make_library(const HandlerContext& ctx, core::http::ClientOptions http) {
  auto lib = std::make_shared<Library>();
  lib->state = ctx.app_state;
  lib->main = ctx.main_window;
  lib->runtime = ctx.runtime;
  lib->work = without_services(ctx);
  lib->services = ctx.services;
  lib->config_store = ctx.config.store();
  lib->config_saves = ctx.config.saves();
  lib->http = std::move(http);
  return lib;
}

std::optional<ui::LibraryArea> library_area(const Library& lib) {
  return ui::LibraryArea::of(lib.main);
}

void save_config(const Library& lib, core::config::LauncherConfig config) {
  lib.config_saves->save(std::move(config));
}

}  // namespace halvolauncher::handlers::library
