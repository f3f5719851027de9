#include "handlers/store/service.h"

#include <utility>

#include "context/services/stand_in.h"
#include "handlers/store/catalog.h"
#include "handlers/store/purchases.h"

namespace halvolauncher {
namespace {

class UnwiredStore final : public StoreService {
 public:
  void load_store_catalog(const core::auth::AuthClient&, std::vector<std::string>,
                          ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("StoreService::load_store_catalog");
  }
  void spawn_account_refresh() override { HALVO_NOT_WIRED("StoreService::spawn_account_refresh"); }
};

HandlerContext with_services(HandlerContext ctx, std::shared_ptr<const Services> services) {
  ctx.services = std::move(services);
  return ctx;
}

}  // namespace

HALVO_STAND_IN(StoreService, UnwiredStore, unwired_store);

namespace handlers::store {

StoreLoads::StoreLoads(const HandlerContext& ctx, const std::shared_ptr<const Services>& services)
    : state_(ctx.app_state),
      runtime_(ctx.runtime),
      backend_(ctx.backend),
      areas_(ctx.areas),
      services_(services),
      ctx_(with_services(ctx, services)) {}

void StoreLoads::load_store_catalog(const core::auth::AuthClient& client,
                                    std::vector<std::string> owned, ui::Weak<ui::MainWindow> main) {
  HandlerContext ctx;
  ctx.app_state = state_;
  ctx.runtime = runtime_;
  ctx.backend = backend_;
  ctx.areas = areas_;
  // Once the services are gone, the context's own stand-ins.
  if (auto s = services_.lock()) ctx.services = s;
  load_catalog(ctx, client, std::move(owned), main, next_load_number());
}

void StoreLoads::spawn_account_refresh() {
  // Nothing once the services are gone with the launcher.
  auto live = ctx_.get();
  if (!live || live->runtime == nullptr || live->runtime->is_shut_down()) return;
  // One refresh at a time: purchases while it runs ask for one more after it.
  if (!refresh_->begin()) return;
  const HandlerContext& full = *live;
  full.start_for_process([full, flight = refresh_] {
    do {
      // The ticket before the session: an account that ends in between drops this round.
      const auto ticket = full.account_scope->ticket();
      auto session = full.app_state->with([](AppStateData& d) {
        return std::pair{d.config.auth_token, d.config.api_url};
      });
      auto refresh = [&] { refresh_account_after_purchase(full, session.second, *session.first); };
      if (session.first) HandlerContext::run_for_account(full.account_scope, ticket, refresh);
    } while (flight->end());
  });
}

}  // namespace handlers::store
}  // namespace halvolauncher
