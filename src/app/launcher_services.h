#pragma once

// The launcher's services: one object per subsystem, built in one place, in the order their
// parts need each other, each implementing every member of its interface. The objects keep a
// copy of the run's context that reaches the services weakly (holding them would tie the
// services to themselves), and the login context weakly; the context is handed the services
// once every one is in place.

#include <memory>

#include "app/sdk_wiring.h"
#include "base/single_flight.h"
#include "context/handler_context.h"
#include "core/runtime.h"
#include "game_session/types.h"
#include "handlers/auth/login_window.h"
#include "handlers/images/images.h"
#include "handlers/inventory/inventory.h"
#include "handlers/store/catalog.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

// The launcher's store service: the catalog loads, the inventory loads into the shared list and
// the account re-read after a purchase (on the context while the services live).
class LauncherStore final : public handlers::store::CatalogLoads {
 public:
  LauncherStore(const HandlerContext& ctx, const std::shared_ptr<const Services>& services,
                handlers::inventory::SharedInventory inventory);
  void load_inventory(const core::auth::AuthClient& client, const std::string& token,
                      ui::Weak<ui::MainWindow> main) override;
  void spawn_account_refresh() override;
  // Whether an account refresh runs (or is about to run again).
  bool refreshing() const { return refresh_->running(); }

 private:
  WindowContext ctx_;
  handlers::inventory::InventoryLoads inventory_;
  std::shared_ptr<base::SingleFlight> refresh_ = std::make_shared<base::SingleFlight>();
};

// What start-up keeps of the services besides ctx.services: the pieces that the window
// callbacks and the shut-down also use.
struct LauncherServices {
  std::shared_ptr<Services> services;
  // The pictures (also services->pictures), installed on the runtime by start-up.
  std::shared_ptr<handlers::images::Pictures> pictures;
  // The inventory: one shared list for the loads, the claim and the selection.
  handlers::inventory::SharedInventory inventory;
  // The login window's context (its handlers are the complete context).
  handlers::auth::SharedLoginContext login;
  SdkServerSlot sdk_server;
  net_bridge::SharedBridge bridge;
  game_session::Host session_host;
};

// Builds every service and then sets ctx.services to them; `ctx` must hold everything else
// already.
LauncherServices make_launcher_services(HandlerContext& ctx, core::runtime::Runtime& runtime);

}  // namespace halvolauncher::main
