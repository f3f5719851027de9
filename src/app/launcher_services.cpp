#include "app/launcher_services.h"

#include <utility>

#include "app/session_host.h"
#include "app/social_wiring.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/account_service.h"
#include "handlers/auth/login_window.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/presence_status.h"
#include "handlers/images/images.h"
#include "handlers/inbox/inbox.h"
#include "handlers/inventory/inventory.h"
#include "handlers/library/callbacks.h"
#include "handlers/settings/settings.h"
#include "handlers/settings/setup_wizard.h"
#include "handlers/store/service.h"

namespace halvolauncher::main {

void set_account_beginnings(AccountScope& scope) {
  handlers::store::set_account_parts(scope);
  handlers::inventory::set_account_beginning(scope);
  handlers::inbox::set_account_beginning(scope);
  handlers::friends::set_account_beginning(scope);
}

LauncherServices make_launcher_services(HandlerContext& ctx, core::runtime::Runtime& runtime) {
  LauncherServices built;
  // A copy of the context's services, which this function fills; the areas' state made before
  // start-up is the context's own and stays the run's.
  auto services = std::make_shared<Services>(*ctx.services);
  built.services = services;
  // What every service below is made from: the run's context with the services object built
  // here. The services hold what they keep of it with the services weakly (a WindowContext, or
  // the context without its services) and reach the subsystems only when called, once this
  // function has filled every one and handed the object to ctx.
  HandlerContext wired = ctx;
  wired.services = services;
  built.inventory = std::make_shared<handlers::inventory::InventoryState>();
  built.sdk_server = std::make_shared<Slot<sdk_server::SharedServer>>();
  built.bridge = std::make_shared<net_bridge::Bridge>();
  built.login = std::make_shared<handlers::auth::LoginContext>();

  built.pictures = std::make_shared<handlers::images::PicturesWork>();
  services->pictures = built.pictures;
  register_sdk_services(*services, runtime, wired.lifecycle, wired.notices, wired.backend,
                        built.sdk_server, built.bridge, [presence_ctx = WindowContext(wired)] {
                          if (auto c = presence_ctx.get())
                            handlers::friends::sync_effective_presence(*c);
                        });
  services->account = std::make_shared<handlers::auth::AccountWork>(
      built.login, [wizard_ctx = WindowContext(wired)] {
        if (auto c = wizard_ctx.get()) handlers::settings::show_setup_wizard(*c, true);
      });
  services->store = std::make_shared<handlers::store::StoreWork>(wired, services);
  services->inventory = std::make_shared<handlers::inventory::InventoryWork>(built.inventory);
  register_social_services(*services, wired, runtime,
                           sdk_presence_subscribers(built.sdk_server, built.bridge));
  services->library = std::make_shared<handlers::library::LibraryWork>(wired, built.pictures);
  services->achievements = std::make_shared<handlers::achievements::AchievementsWork>(wired);
  services->library_folders = std::make_shared<handlers::settings::LibraryFoldersWork>(wired);
  built.session_host = make_session_host(wired, {}, SessionSdk{built.sdk_server, built.bridge});
  register_sdk_session(*services, wired, built.session_host, built.bridge);
  services->games = make_game_service(wired, built.session_host, built.sdk_server, built.bridge);

  set_account_beginnings(*ctx.account_scope);

  // Every service is in place: the context and the login window's handlers get the finished
  // object.
  ctx.services = services;
  built.login->handlers = ctx;
  return built;
}

}  // namespace halvolauncher::main
