#pragma once

// The store's service: the catalog loads of start-up and session activation, and the account
// re-read after a purchase made in the web shop.

#include <memory>
#include <string>
#include <vector>

#include "base/single_flight.h"
#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/runtime.h"

namespace halvolauncher::handlers::store {

// Each catalog load runs load_catalog with a new load number on a context of the state, runtime,
// backend and areas' state (the store filter and decorations) of `ctx`, and the services while
// they live. The account refresh runs on the context while the services live. The object holds
// the services weakly.
class StoreWork final : public StoreService {
 public:
  StoreWork(const HandlerContext& ctx, const std::shared_ptr<const Services>& services);
  void load_store_catalog(const core::auth::AuthClient& client, std::vector<std::string> owned_ids,
                          ui::Weak<ui::MainWindow> main) override;
  void spawn_account_refresh() override;
  // Whether an account refresh runs (or is about to run again).
  bool refreshing() const { return refresh_->running(); }

 private:
  SharedAppState state_;
  core::runtime::Runtime* runtime_;
  std::shared_ptr<core::auth::SharedClient> backend_;
  std::shared_ptr<const AreaStates> areas_;
  std::weak_ptr<const Services> services_;
  WindowContext ctx_;
  std::shared_ptr<base::SingleFlight> refresh_ = std::make_shared<base::SingleFlight>();
};

// The store's parts of the account: the wishlist decorations follow the signed-in user (the
// account's view of them; their ending is the openers'), and a confirmed user's beginning loads
// the catalog with the games it owns (through the context's store service, with the backend).
void set_account_parts(AccountScope& scope);

// The presence fan-out's subscriber of the store: a purchase finished in the web shop changes the
// wallet and the owned games (the store service's account refresh: one at a time, a burst asks
// once more after the running one).
void take_presence_event(const PresenceEvent& event);

// The catalog of a start without a stored session, from `api_url`: the owned games as the state
// holds them when it runs.
void load_signed_out_catalog(const HandlerContext& ctx, const std::string& api_url);

}  // namespace halvolauncher::handlers::store
