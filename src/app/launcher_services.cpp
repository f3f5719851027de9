#include "app/launcher_services.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/session_host.h"
#include "app/social_wiring.h"
#include "core/auth/client.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/login_window.h"
#include "handlers/friends/presence_status.h"
#include "handlers/images/images.h"
#include "handlers/library/callbacks.h"
#include "handlers/settings/settings.h"
#include "handlers/settings/setup_wizard.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/purchases.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::main {
namespace {

// A member that the partial service `Base` passes to its stand-in and that the launcher's class of
// that service declares nowhere: &Class::member then names the base's own member.
#define HALVO_EXPECT_IMPLEMENTED(Class, Base, member)                               \
  static_assert(!std::is_same_v<decltype(&Class::member), decltype(&Base::member)>, \
                #Class " leaves " #member " to its stand-in")

// The library with the achievements panel and the settings' library folders.
class LauncherLibrary final : public handlers::library::LibraryServices {
 public:
  LauncherLibrary(const HandlerContext& ctx, std::shared_ptr<PicturesService> pictures)
      : LibraryServices(ctx, std::move(pictures)), ctx_(ctx) {
    ctx.account_scope->set_ending(AccountPart::achievements,
                                  handlers::achievements::end_achievements);
  }
  void reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    if (auto ctx = ctx_.get()) handlers::achievements::reload_for_selected_game(*ctx);
  }
  void refresh_main_library_folders() override {
    if (auto ctx = ctx_.get()) handlers::settings::refresh_storage_view(*ctx);
  }

 private:
  WindowContext ctx_;
};
HALVO_EXPECT_IMPLEMENTED(LauncherLibrary, handlers::library::LibraryServices, reload_achievements);
HALVO_EXPECT_IMPLEMENTED(LauncherLibrary, handlers::library::LibraryServices,
                         refresh_main_library_folders);

}  // namespace

namespace {

HandlerContext with_services(HandlerContext ctx, std::shared_ptr<const Services> services) {
  ctx.services = std::move(services);
  return ctx;
}

}  // namespace

LauncherStore::LauncherStore(const HandlerContext& ctx,
                             const std::shared_ptr<const Services>& services,
                             handlers::inventory::SharedInventory inventory)
    : CatalogLoads(ctx, services),
      ctx_(with_services(ctx, services)),
      inventory_(std::move(inventory)) {}

void LauncherStore::load_inventory(const core::auth::AuthClient& client, const std::string& token,
                                   ui::Weak<ui::MainWindow> main) {
  inventory_.load_inventory(client, token, std::move(main));
}

void LauncherStore::spawn_account_refresh() {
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
      auto refresh = [&] {
        handlers::store::refresh_account_after_purchase(full, session.second, *session.first);
      };
      if (session.first) HandlerContext::run_for_account(full.account_scope, ticket, refresh);
    } while (flight->end());
  });
}

namespace {

// The account windows.
class LauncherAccount final : public AccountService {
 public:
  explicit LauncherAccount(const HandlerContext& ctx) : ctx_(ctx) {}
  bool open_login_window() override {
    handlers::auth::open_login_window(login_);
    return true;
  }
  void prepare_login_window() override { handlers::auth::prepare_login_window(login_); }
  void hide_login_window() override { handlers::auth::hide_login_window(login_); }
  bool open_login_after_expired_session(const std::string& username) override {
    return handlers::auth::open_login_after_expired_session(login_, username);
  }
  void show_setup_wizard() override {
    if (auto ctx = ctx_.get()) handlers::settings::show_setup_wizard(*ctx, true);
  }
  void set_login(std::weak_ptr<handlers::auth::LoginContext> login) { login_ = std::move(login); }

 private:
  WindowContext ctx_;
  std::weak_ptr<handlers::auth::LoginContext> login_;
};

// The store's wishlist decorations follow the signed-in user: the account's view of them (their
// ending is the store's).
void apply_wishlist_user(const HandlerContext& ctx, const AccountView& view) {
  if (auto store = ui::StoreArea::of(ctx.main_window))
    handlers::store::sync_decorations_user(*ctx.areas->store->decorations.get(), *store,
                                           view.user.id);
}

HALVO_EXPECT_IMPLEMENTED(LauncherStore, handlers::store::CatalogLoads, load_inventory);
HALVO_EXPECT_IMPLEMENTED(LauncherStore, handlers::store::CatalogLoads, spawn_account_refresh);

#undef HALVO_EXPECT_IMPLEMENTED

}  // namespace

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

  built.pictures = std::make_shared<handlers::images::Pictures>();
  services->pictures = built.pictures;
  register_sdk_services(*services, runtime, wired.lifecycle, wired.notices, wired.backend,
                        built.sdk_server, built.bridge, [presence_ctx = WindowContext(wired)] {
                          if (auto c = presence_ctx.get())
                            handlers::friends::sync_effective_presence(*c);
                        });
  ctx.account_scope->set_applying(AccountPart::wishlist, apply_wishlist_user);
  auto account = std::make_shared<LauncherAccount>(wired);
  account->set_login(built.login);
  services->account = account;
  services->store = std::make_shared<LauncherStore>(wired, services, built.inventory);
  register_social_services(*services, wired, runtime,
                           sdk_presence_subscribers(built.sdk_server, built.bridge));
  services->library = std::make_shared<LauncherLibrary>(wired, built.pictures);
  built.session_host = make_session_host(wired, {}, SessionSdk{built.sdk_server, built.bridge});
  register_sdk_session(*services, wired, built.session_host, built.bridge);
  services->games = make_game_service(wired, built.session_host, built.sdk_server, built.bridge);

  // Every service is in place: the context and the login window's handlers get the finished
  // object.
  ctx.services = services;
  built.login->handlers = ctx;
  return built;
}

}  // namespace halvolauncher::main
