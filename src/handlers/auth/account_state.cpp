#include "handlers/auth/account_state.h"

#include <QImage>

#include "base/text.h"
#include "ui/frame.h"

namespace halvolauncher::handlers::auth {

std::string chosen_presence(const AccountView& view) {
  if (!view.online) return "offline";
  const auto& status = view.config.persona_status;
  return status.empty() || status == "offline" ? std::string("online") : status;
}

void apply_top_bar(const HandlerContext& ctx, const AccountView& view) {
  const auto& main = ctx.main_window;
  if (main.expired()) return;
  const auto& user = view.user;
  const std::string status = chosen_presence(view);
  // While a game runs the presence sync shows "in_game"; the saved choice stays the menu's only.
  const std::string shown =
      status != "offline" && ui::presence_status(main) == "in_game" ? "in_game" : status;
  ui::set_logged_in(main, true);
  ui::set_top_bar_user(
      main, {user.username, display_name_of(user.display_name, user.username), user.email,
             base::text::initial(user.username, "H"), user.account_id.value_or(0)});
  // The picture of avatar_url arrives later through the image loader.
  ui::set_user_avatar(main, QImage());
  auto pictures = ctx.services ? ctx.services->pictures : unwired_pictures();
  pictures->load_avatar_image(user.avatar_url.value_or(""), main);
  // The avatar frame, the user menu and the status menu show one presence value.
  ui::set_presence_status(main, shown);
  ui::set_presence_choice(main, status);
}

void end_top_bar(const HandlerContext& ctx) {
  const auto& main = ctx.main_window;
  if (main.expired()) return;
  ui::set_user_avatar(main, QImage());
  ui::set_logged_in(main, false);
  ui::set_top_bar_user(main, {});
  ui::set_presence_status(main, "offline");
  ui::set_presence_choice(main, "offline");
}

void apply_wallet(const HandlerContext& ctx, const AccountView& view) {
  ui::set_wallet(ctx.main_window, view.user.wallet_balance_cents.value_or(0));
}

void end_wallet(const HandlerContext& ctx) { ui::set_wallet(ctx.main_window, 0); }

void set_account_parts(AccountScope& scope) {
  scope.set_ending(AccountPart::top_bar, end_top_bar);
  scope.set_applying(AccountPart::top_bar, apply_top_bar);
  scope.set_ending(AccountPart::wallet, end_wallet);
  scope.set_applying(AccountPart::wallet, apply_wallet);
}

}  // namespace halvolauncher::handlers::auth
