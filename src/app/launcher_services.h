#pragma once

// The launcher's services: one object per subsystem, built in one place, in the order their
// parts need each other. The objects reach the run's context by address (it outlives the event
// loop; holding it would tie the services to themselves) and the login context weakly.

#include <memory>

#include "app/handler_context.h"
#include "app/sdk_wiring.h"
#include "core/runtime.h"
#include "game_session/types.h"
#include "handlers/auth/login_window.h"
#include "handlers/inventory/inventory.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

// What start-up keeps of the services besides ctx.services: the pieces that the window
// callbacks and the shut-down also use.
struct LauncherServices {
  std::shared_ptr<Services> services;
  // The inventory: one shared list for the loads, the claim and the selection.
  handlers::inventory::SharedInventory inventory;
  // The login window's context (its handlers are the complete context).
  handlers::auth::SharedLoginContext login;
  SdkServerSlot sdk_server;
  net_bridge::SharedBridge bridge;
  game_session::Host session_host;
};

// Builds every service and sets ctx.services; `ctx` must hold everything else already and
// outlive the services' use.
LauncherServices make_launcher_services(HandlerContext& ctx, core::runtime::Runtime& runtime);

}  // namespace halvolauncher::main
