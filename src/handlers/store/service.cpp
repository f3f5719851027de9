/*
 * Starts the store's background work: catalog loads for signed-in and signed-out starts, and
 * account refreshes after web purchases. Account and presence hooks reach the work through the
 * shared services, and the service object rebuilds a context from its own parts for each load.
 * Refreshes share one single-flight guard, so they never overlap.
 */
#include "handlers/store/service.h"

#include <utility>
#include <variant>

#include "context/backend.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/purchases.h"
#include "ui/windows/store_area.h"

namespace halvolauncher {
namespace {

// Takes the context by value, so the caller's copy keeps its own services.
HandlerContext with_services(HandlerContext ctx, std::shared_ptr<const Services> services) {
  ctx.services = std::move(services);
  return ctx;
}

}  // namespace

namespace handlers::store {

StoreWork::StoreWork(const HandlerContext& ctx, const std::shared_ptr<const Services>& services)
    : state_(ctx.app_state),
      runtime_(ctx.runtime),
      backend_(ctx.backend),
      areas_(ctx.areas),
      services_(services),
      ctx_(with_services(ctx, services)) {}

void StoreWork::load_store_catalog(const core::auth::AuthClient& client,
                                   std::vector<std::string> owned, ui::Weak<ui::MainWindow> main) {
  // Only the parts set here are filled in; the target window travels as a separate argument.
  HandlerContext ctx;
  ctx.app_state = state_;
  ctx.runtime = runtime_;
  ctx.backend = backend_;
  ctx.areas = areas_;
  // Once the services are gone, the context's own stand-ins.
  if (auto s = services_.lock()) ctx.services = s;
  load_catalog(ctx, client, std::move(owned), main, next_load_number());
}

void StoreWork::spawn_account_refresh() {
  // Nothing once the services are gone with the launcher.
  auto live = ctx_.get();
  // Checked before the flight is claimed, because only the started work calls end and so releases
  // it.
  if (!live || live->runtime == nullptr || live->runtime->is_shut_down()) return;
  // One refresh at a time: purchases while it runs ask for one more after it.
  if (!refresh_->begin()) return;
  const HandlerContext& full = *live;
  // The work shares ownership of the flight, which therefore outlives this object if needed. If
  // two purchases arrive during the first round, begin refuses both, end asks for another round
  // once, and two rounds run in total.
  full.start_process_work([full, flight = refresh_] {
    do {
      // The ticket before the session: an account that ends in between drops this round.
      const auto ticket = full.account_scope->ticket();
      // Token and address are read in one access so that they belong together, and again in each
      // round so that a repeat uses the current session.
      auto session = full.app_state->with([](AppStateData& d) {
        return std::pair{d.config.auth_token, d.config.api_url};
      });
      auto refresh = [&] { refresh_account_after_purchase(full, session.second, *session.first); };
      // The lambda dereferences the token, so it is handed on only when there is one. A signed-out
      // round does nothing but still reaches end.
      if (session.first) HandlerContext::run_for_account(full.account_scope, ticket, refresh);
    } while (flight->end());
  });
}

namespace {

void apply_wishlist_user(const HandlerContext& ctx, const AccountView& view) {
  if (auto store = ui::StoreArea::of(ctx.main_window))
    sync_decorations_user(*ctx.areas->store->decorations.get(), *store, view.user.id);
}

void begin_catalog(const HandlerContext& ctx, const AccountBeginning& start) {
  const auto* user = start.user();
  if (!start.confirms() || !ctx.backend || user == nullptr) return;
  // The address and owned games come from the beginning account's data, not from the state at the
  // time the work runs. A user without an owned list counts as owning nothing.
  ctx.start(
      [services = ctx.services, backend = backend_client(ctx, start.config.api_url),
       owned = user->owned_game_ids.value_or(std::vector<std::string>{}),
       weak = ctx.main_window] { services->store->load_store_catalog(*backend, owned, weak); });
}

}  // namespace

void set_account_parts(AccountScope& scope) {
  scope.set_applying(AccountPart::wishlist, apply_wishlist_user);
  scope.set_beginning(AccountPart::wishlist, begin_catalog);
}

void take_presence_event(const PresenceEvent& event) {
  // Other notification kinds, and events that are not notifications, are ignored.
  if (const auto* m = std::get_if<core::presence::incoming::Notification>(&event.notification);
      m && m->notification.kind == "purchase")
    event.ctx.services->store->spawn_account_refresh();
}

void load_signed_out_catalog(const HandlerContext& ctx, const std::string& api_url) {
  if (!ctx.backend) return;
  ctx.start([services = ctx.services, client = backend_client(ctx, api_url), state = ctx.app_state,
             weak = ctx.main_window] {
    auto owned = state->with([](AppStateData& d) {
      if (d.config.auth_user && d.config.auth_user->owned_game_ids)
        return *d.config.auth_user->owned_game_ids;
      return std::vector<std::string>{};
    });
    services->store->load_store_catalog(*client, std::move(owned), weak);
  });
}

}  // namespace handlers::store
}  // namespace halvolauncher
