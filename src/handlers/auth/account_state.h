#pragma once

// The signed-in account as the main window shows it: the top bar (names, initial, avatar,
// presence, wallet) and the player's own profile page, written from a configuration copy taken
// under the AppState lock. UI thread only; keeps no state.

#include <memory>

#include "context/handler_context.h"
#include "core/config/file.h"

namespace halvolauncher::ui {
class MainWindow;
}
namespace halvolauncher::handlers::inventory {
struct InventoryState;
using SharedInventory = std::shared_ptr<InventoryState>;
}  // namespace halvolauncher::handlers::inventory

namespace halvolauncher::handlers::auth {

// Signed in when the configuration holds `auth_user`. The presence shown is "offline" when
// signed out, in offline mode or when `online` is false; otherwise the stored persona status,
// except that an "in_game" shown while a game runs stays (the status menu gets the choice).
// Signed out, the previous account's top bar and profile page are emptied.
// The avatar loads through `pictures`.
void apply_account_state(const ui::MainWindow& main, const core::config::LauncherConfig& config,
                         bool online, PicturesService& pictures);

// The display-name rule of every account write: a present display name is kept, even when it
// is empty; an absent one falls back to the user name.
std::string display_name_of(const std::optional<std::string>& display_name,
                            const std::string& username);

// Empties the inventory grid and its selection (the sign-out family).
void clear_inventory(const ui::MainWindow& main);
// The same for the main window behind a handle; nothing once it is gone.
void clear_inventory(const ui::Weak<ui::MainWindow>& main);

// The account service's account state: apply_account_state, and for a signed-out configuration
// (no `auth_user`) also the previous account's inbox (its store, panels and badges) and the
// shared inventory list with its grid emptied. `ctx` gives the inbox store; its services are
// not kept. The avatar loads through `pictures`.
// The account windows stay at their stand-in (start-up's account service adds them).
class AccountServices : public AccountService {
 public:
  AccountServices(const HandlerContext& ctx, inventory::SharedInventory inventory,
                  std::shared_ptr<PicturesService> pictures);
  bool apply_account_state(const ui::Weak<ui::MainWindow>& main,
                           const core::config::LauncherConfig& config, bool online) override;
  bool open_login_window() override { return unwired_account()->open_login_window(); }
  void prepare_login_window() override { unwired_account()->prepare_login_window(); }
  void hide_login_window() override { unwired_account()->hide_login_window(); }
  bool open_login_after_expired_session(const std::string& username) override {
    return unwired_account()->open_login_after_expired_session(username);
  }
  void show_setup_wizard() override { unwired_account()->show_setup_wizard(); }

 private:
  HandlerContext inbox_ctx_;
  inventory::SharedInventory inventory_;
  std::shared_ptr<PicturesService> pictures_;
};

// Sets services.account to an AccountServices (with services.pictures).
void register_services(Services& services, const HandlerContext& ctx,
                       inventory::SharedInventory inventory);
// apply_account_state through the start-up's service when it is wired, else directly; nothing
// once the main window is gone.
void apply_account(const HandlerContext& ctx, const ui::Weak<ui::MainWindow>& main,
                   const core::config::LauncherConfig& config, bool online);

// apply_account_state for the main window behind a handle; nothing once it is gone.
void apply_account_state(const ui::Weak<ui::MainWindow>& main,
                         const core::config::LauncherConfig& config, bool online,
                         PicturesService& pictures);

}  // namespace halvolauncher::handlers::auth
