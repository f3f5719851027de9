#pragma once

// The launcher's services: one object per service interface, each of the one class that
// implements it, built in one place in the order they need each other. The objects keep a copy
// of the run's context that reaches the services weakly (holding them would tie the services to
// themselves), and the login context weakly; the context is handed the services once every one
// is in place.

#include <memory>

#include "app/sdk_wiring.h"
#include "context/handler_context.h"
#include "core/runtime.h"
#include "game_session/types.h"
#include "handlers/auth/login_window.h"
#include "handlers/images/images.h"
#include "handlers/inventory/inventory.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

// What start-up keeps of the services besides ctx.services: the pieces that the window
// callbacks and the shut-down also use.
struct LauncherServices {
  std::shared_ptr<Services> services;
  // The pictures (also services->pictures), installed on the runtime by start-up.
  std::shared_ptr<handlers::images::PicturesWork> pictures;
  // The inventory: one shared list for the loads, the claim and the selection.
  handlers::inventory::SharedInventory inventory;
  // The login window's context (its handlers are the complete context).
  handlers::auth::SharedLoginContext login;
  SdkServerSlot sdk_server;
  net_bridge::SharedBridge bridge;
  game_session::Host session_host;
};

// The beginnings of the account's parts that load beyond the scope's own (the store's catalog,
// the inventory, the inbox, the friends list), each its area's. Set with the services: the stored
// session begins before the windows' callbacks (and with them the areas' endings) are registered.
void set_account_beginnings(AccountScope& scope);

// Builds every service, sets the account's beginnings, then sets ctx.services to them; `ctx`
// must hold everything else already.
LauncherServices make_launcher_services(HandlerContext& ctx, core::runtime::Runtime& runtime);

}  // namespace halvolauncher::main
