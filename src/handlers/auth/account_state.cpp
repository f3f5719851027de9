#include "handlers/auth/account_state.h"

#include <QImage>
#include <QVariantMap>

#include "base/text.h"
#include "core/logging/logging.h"
#include "handlers/inbox/inbox.h"
#include "handlers/inventory/inventory.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::auth {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::auth"};
constexpr std::string_view kDefaultCountry = "Brasil";

void clear_profile_lists(const ui::MainWindow& main) {
  main.profile().set_profile_comments(nullptr);
  main.profile().set_profile_comment_count(0);
  main.profile().set_profile_mutual_friends(nullptr);
  main.profile().set_profile_mutual_count(0);
  main.profile().set_profile_friends(nullptr);
  main.profile().set_profile_friends_count(0);
}

}  // namespace

std::string display_name_of(const std::optional<std::string>& display_name,
                            const std::string& username) {
  return display_name ? *display_name : username;
}

void apply_account_state(const ui::MainWindow& main, const core::config::LauncherConfig& config,
                         bool online, PicturesService& pictures) {
  const auto& user = config.auth_user;
  if (!user) {
    main.set_user_avatar(QImage());
    main.set_logged_in(false);
    main.set_user_account_id(0);
    main.set_user_name("");
    main.set_user_display_name("");
    main.set_user_email("");
    main.set_user_initial("H");
    main.set_presence_status("offline");
    main.set_presence_choice("offline");
    main.set_wallet_balance_cents(0);
    main.set_wallet_text(base::text::format_reais(0));
    main.profile().set_profile_is_own(true);
    main.profile().set_profile_user_id("");
    main.profile().set_profile_user_name("");
    main.profile().set_profile_display_name("");
    main.profile().set_profile_bio("");
    main.profile().set_profile_country(kDefaultCountry);
    clear_profile_lists(main);
    // The previous account's profile page must not outlive the sign-out.
    main.profile().set_profile_recent_games(nullptr);
    main.profile().set_profile_playtime_text("");
    main.profile().set_profile_avatar(QImage());
    main.profile().set_profile_account_id(0);
    kLogger.debug("Account state applied", {{"signed_in", false}});
    return;
  }

  const std::string display = display_name_of(user->display_name, user->username);
  const std::string initial = base::text::initial(user->username, "H");
  std::string status = "offline";
  if (online && !config.offline_mode)
    status = config.persona_status.empty() || config.persona_status == "offline"
                 ? std::string("online")
                 : config.persona_status;
  const int account_id = user->account_id.value_or(0);
  // While a game runs the presence sync shows "in_game"; the saved choice stays the menu's only.
  const std::string shown =
      status != "offline" && main.get_presence_status() == "in_game" ? "in_game" : status;

  main.set_logged_in(true);
  main.set_user_name(user->username);
  main.set_user_display_name(display);
  main.set_user_email(user->email);
  main.set_user_initial(initial);
  // The picture of avatar_url arrives later through the image loader.
  main.set_user_avatar(QImage());
  pictures.load_avatar_image(user->avatar_url.value_or(""), main.as_weak());
  // The avatar frame, the user menu and the status menu show one presence value.
  main.set_presence_status(shown);
  main.set_presence_choice(status);
  const int cents = user->wallet_balance_cents.value_or(0);
  main.set_wallet_balance_cents(cents);
  main.set_wallet_text(base::text::format_reais(cents));
  main.set_user_account_id(account_id);
  main.profile().set_profile_is_own(true);
  main.profile().set_profile_user_id(user->id);
  main.profile().set_profile_user_name(user->username);
  main.profile().set_profile_display_name(display);
  main.profile().set_profile_email(user->email);
  main.profile().set_profile_initial(initial);
  main.profile().set_profile_status(shown);
  main.profile().set_profile_bio(user->bio.value_or(""));
  main.profile().set_profile_country(user->country ? *user->country : std::string(kDefaultCountry));
  main.profile().set_profile_account_id(account_id);
  kLogger.debug("Account state applied", {{"signed_in", true}});
}

void clear_inventory(const ui::MainWindow& main) {
  main.profile().set_inventory_items(nullptr);
  main.profile().set_inventory_count(0);
  main.profile().set_starter_pack_claimed(false);
  main.profile().set_selected_inventory_index(-1);
  main.profile().set_selected_inventory_item(QVariantMap());
  main.profile().set_inventory_item_selected(false);
}

void clear_inventory(const ui::Weak<ui::MainWindow>& main) {
  if (auto w = main.upgrade()) clear_inventory(*w);
}

AccountServices::AccountServices(const HandlerContext& ctx, inventory::SharedInventory inventory,
                                 std::shared_ptr<PicturesService> pictures)
    // The services hold this object: a copy of them here would keep them alive forever. It keeps
    // the context without them (the inbox it empties is the areas').
    : inbox_ctx_(without_services(ctx)),
      inventory_(std::move(inventory)),
      pictures_(std::move(pictures)) {}

bool AccountServices::apply_account_state(const ui::Weak<ui::MainWindow>& weak,
                                          const core::config::LauncherConfig& config, bool online) {
  auto main = weak.upgrade();
  if (!main) return false;
  handlers::auth::apply_account_state(*main, config, online, *pictures_);
  if (config.auth_user) return true;
  inbox::clear_all(inbox_ctx_, main->inbox());
  if (inventory_) {
    std::lock_guard lock(inventory_->mutex);
    inventory_->items.clear();
  }
  clear_inventory(*main);
  return true;
}

void register_services(Services& services, const HandlerContext& ctx,
                       inventory::SharedInventory inventory) {
  services.account =
      std::make_shared<AccountServices>(ctx, std::move(inventory), services.pictures);
}

void apply_account(const HandlerContext& ctx, const ui::Weak<ui::MainWindow>& weak,
                   const core::config::LauncherConfig& config, bool online) {
  auto main = weak.upgrade();
  if (!main) return;
  if (!ctx.services) {
    apply_account_state(*main, config, online, *unwired_pictures());
  } else if (!ctx.services->account->apply_account_state(weak, config, online)) {
    apply_account_state(*main, config, online, *ctx.services->pictures);
  }
}

void apply_account_state(const ui::Weak<ui::MainWindow>& main,
                         const core::config::LauncherConfig& config, bool online,
                         PicturesService& pictures) {
  if (auto w = main.upgrade()) apply_account_state(*w, config, online, pictures);
}

}  // namespace halvolauncher::handlers::auth
