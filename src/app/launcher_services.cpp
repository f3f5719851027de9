#include "app/launcher_services.h"

#include <string>
#include <utility>

#include "app/session_host.h"
#include "app/social_wiring.h"
#include "context/services/stand_in.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/login_window.h"
#include "handlers/friends/presence_status.h"
#include "handlers/images/images.h"
#include "handlers/library/callbacks.h"
#include "handlers/settings/settings.h"
#include "handlers/settings/setup_wizard.h"
#include "handlers/store/decorations.h"
#include "handlers/store/service.h"
#include "ui/windows/store_area.h"

namespace halvolauncher {
namespace {

class UnwiredAccount final : public AccountService {
 public:
  bool open_login_window() override {
    HALVO_NOT_WIRED("AccountService::open_login_window");
    return false;
  }
  void prepare_login_window() override { HALVO_NOT_WIRED("AccountService::prepare_login_window"); }
  void hide_login_window() override { HALVO_NOT_WIRED("AccountService::hide_login_window"); }
  bool open_login_after_expired_session(const std::string&) override {
    HALVO_NOT_WIRED("AccountService::open_login_after_expired_session");
    return false;
  }
  void show_setup_wizard() override { HALVO_NOT_WIRED("AccountService::show_setup_wizard"); }
};

}  // namespace

HALVO_STAND_IN(AccountService, UnwiredAccount, unwired_account);

}  // namespace halvolauncher

namespace halvolauncher::main {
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
  services->store = std::make_shared<handlers::store::StoreLoads>(wired, services);
  services->inventory = std::make_shared<handlers::inventory::InventoryLoads>(built.inventory);
  register_social_services(*services, wired, runtime,
                           sdk_presence_subscribers(built.sdk_server, built.bridge));
  services->library = std::make_shared<handlers::library::LibraryServices>(wired, built.pictures);
  services->achievements = std::make_shared<handlers::achievements::AchievementsReload>(wired);
  services->library_folders = std::make_shared<handlers::settings::LibraryFolderRows>(wired);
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
