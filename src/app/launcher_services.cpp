#include "app/launcher_services.h"

#include <string>
#include <utility>
#include <vector>

#include "app/session_host.h"
#include "app/social_wiring.h"
#include "core/auth/client.h"
#include "handlers/achievements/panel.h"
#include "handlers/auth/account_state.h"
#include "handlers/friends/presence_status.h"
#include "handlers/images/images.h"
#include "handlers/library/callbacks.h"
#include "handlers/settings/settings.h"
#include "handlers/settings/setup_wizard.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/purchases.h"

namespace halvolauncher::main {
namespace {

// The library with the achievements panel and the settings' library folders.
class LauncherLibrary final : public handlers::library::LibraryServices {
 public:
  LauncherLibrary(const HandlerContext& ctx, std::shared_ptr<PicturesService> pictures)
      : LibraryServices(ctx, std::move(pictures)), ctx_(&ctx) {}
  void reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    handlers::achievements::reload_for_selected_game(*ctx_);
  }
  void refresh_main_library_folders() override { handlers::settings::refresh_storage_view(*ctx_); }

 private:
  const HandlerContext* ctx_;
};

}  // namespace

LauncherStore::LauncherStore(const HandlerContext& ctx,
                             const std::shared_ptr<const Services>& services,
                             handlers::inventory::SharedInventory inventory)
    : CatalogLoads(ctx, services),
      ctx_(ctx),
      services_(services),
      inventory_(std::move(inventory)) {
  // The services hold this object: its own copy of the context holds only their state services.
  ctx_.services = state_services(*services);
}

void LauncherStore::load_inventory(const core::auth::AuthClient& client, const std::string& token,
                                   ui::Weak<ui::MainWindow> main) {
  inventory_.load_inventory(client, token, std::move(main));
}

void LauncherStore::spawn_account_refresh() {
  if (ctx_.runtime == nullptr || ctx_.runtime->is_shut_down()) return;
  // One refresh at a time: purchases while it runs ask for one more after it.
  if (!refresh_->begin()) return;
  auto full = ctx_;
  if (auto s = services_.lock()) full.services = s;
  full.spawn([full, flight = refresh_] {
    do {
      auto session = full.app_state->with([](AppStateData& d) {
        return std::pair{d.config.auth_token, d.config.api_url};
      });
      if (session.first)
        handlers::store::refresh_account_after_purchase(full, session.second, *session.first);
    } while (flight->end());
  });
}

namespace {

// The account state with the store's wishlist decorations, which follow the signed-in user, and
// the account windows.
class LauncherAccount final : public handlers::auth::AccountServices {
 public:
  LauncherAccount(const HandlerContext& ctx, handlers::inventory::SharedInventory inventory,
                  std::shared_ptr<PicturesService> pictures)
      : AccountServices(ctx, std::move(inventory), std::move(pictures)), ctx_(&ctx) {}
  bool apply_account_state(const ui::Weak<ui::MainWindow>& weak,
                           const core::config::LauncherConfig& config, bool online) override {
    auto main = weak.upgrade();
    if (!main) return false;
    AccountServices::apply_account_state(weak, config, online);
    handlers::store::sync_decorations_user(*ctx_->services->store_state->decorations.get(),
                                           main->store(),
                                           config.auth_user ? config.auth_user->id : std::string());
    return true;
  }
  bool open_login_window() override {
    handlers::auth::open_login_window(login_);
    return true;
  }
  void prepare_login_window() override { handlers::auth::prepare_login_window(login_); }
  void hide_login_window() override { handlers::auth::hide_login_window(login_); }
  void show_setup_wizard() override { handlers::settings::show_setup_wizard(*ctx_, true); }
  void set_login(std::weak_ptr<handlers::auth::LoginContext> login) { login_ = std::move(login); }

 private:
  const HandlerContext* ctx_;
  std::weak_ptr<handlers::auth::LoginContext> login_;
};

}  // namespace

LauncherServices make_launcher_services(HandlerContext& ctx, core::runtime::Runtime& runtime) {
  LauncherServices built;
  // A copy of the context's services: the state services made before start-up stay the run's.
  auto services = std::make_shared<Services>(*ctx.services);
  built.services = services;
  built.inventory = std::make_shared<handlers::inventory::InventoryState>();
  built.sdk_server = std::make_shared<Slot<sdk_server::SharedServer>>();
  built.bridge = std::make_shared<net_bridge::Bridge>();

  built.pictures = std::make_shared<handlers::images::Pictures>();
  services->pictures = built.pictures;
  register_sdk_services(*services, runtime, ctx.lifecycle, ctx.notices, ctx.backend,
                        built.sdk_server, built.bridge,
                        [c = &ctx] { handlers::friends::sync_effective_presence(*c); });
  auto account = std::make_shared<LauncherAccount>(ctx, built.inventory, services->pictures);
  services->account = account;
  services->store = std::make_shared<LauncherStore>(ctx, services, built.inventory);
  ctx.services = services;
  register_social_services(*services, ctx, runtime);
  services->library = std::make_shared<LauncherLibrary>(ctx, services->pictures);
  built.session_host = make_session_host(ctx, {}, SessionSdk{built.sdk_server, built.bridge});
  register_sdk_session(*services, ctx, built.session_host, built.bridge);

  built.login = std::make_shared<handlers::auth::LoginContext>();
  built.login->handlers = ctx;
  account->set_login(built.login);
  return built;
}

}  // namespace halvolauncher::main
