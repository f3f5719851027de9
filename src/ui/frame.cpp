/*
 * Passes reads, writes and callbacks from an area's handlers on to the main window, given only a
 * weak handle to it. Each function upgrades that handle on every call and keeps no state, so a
 * window that goes away between two calls is noticed at the second. Once it is gone, writes do
 * nothing and reads give an empty optional, or for the plain bool ones a fixed answer.
 */
#include "ui/frame.h"

#include "base/text.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::ui {

void set_selected_game_name(const Weak<MainWindow>& main, std::string_view name) {
  if (auto w = main.upgrade()) w->set_selected_game_name(name);
}

void set_user_display_name(const Weak<MainWindow>& main, std::string_view name) {
  if (auto w = main.upgrade()) w->set_user_display_name(name);
}

// Overwrites all five fields on one upgraded handle: a default TopBarUser empties the names and
// e-mail and leaves "H" and account 0. Avatar and presence keep their old values.
void set_top_bar_user(const Weak<MainWindow>& main, const TopBarUser& user) {
  auto w = main.upgrade();
  if (!w) return;
  w->set_user_name(user.name);
  w->set_user_display_name(user.display_name);
  w->set_user_email(user.email);
  w->set_user_initial(user.initial);
  w->set_user_account_id(user.account_id);
}

// Number and text come from the same cents, so they cannot disagree: 1234 sets 1234 and "R$
// 12,34".
void set_wallet(const Weak<MainWindow>& main, int cents) {
  auto w = main.upgrade();
  if (!w) return;
  w->set_wallet_balance_cents(cents);
  w->set_wallet_text(base::text::format_reais(cents));
}

void set_user_avatar(const Weak<MainWindow>& main, const QImage& avatar) {
  if (auto w = main.upgrade()) w->set_user_avatar(avatar);
}

bool current_page_is(const Weak<MainWindow>& main, Page page) {
  auto w = main.upgrade();
  return w && w->current_page_is(page);
}

void show_window(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->show();
}

bool is_hidden(const Weak<MainWindow>& main) {
  auto w = main.upgrade();
  return !w || w->is_hidden();
}

void set_logged_in(const Weak<MainWindow>& main, bool logged_in) {
  if (auto w = main.upgrade()) w->set_logged_in(logged_in);
}

// An optional holding false means signed out, an empty one no window; testing the optional itself
// as a bool mixes the two up.
std::optional<bool> logged_in(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) return w->get_logged_in();
  return std::nullopt;
}

std::optional<std::string> presence_status(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) return w->get_presence_status();
  return std::nullopt;
}

std::optional<std::string> presence_choice(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) return w->get_presence_choice();
  return std::nullopt;
}

void set_presence_status(const Weak<MainWindow>& main, std::string_view status) {
  if (auto w = main.upgrade()) w->set_presence_status(status);
}

void set_presence_choice(const Weak<MainWindow>& main, std::string_view choice) {
  if (auto w = main.upgrade()) w->set_presence_choice(choice);
}

void set_hosting_world(const Weak<MainWindow>& main, bool hosting) {
  if (auto w = main.upgrade()) w->set_hosting_world(hosting);
}

std::optional<NoticeKind> notice_kind(const Weak<MainWindow>& main) {
  auto w = main.upgrade();
  if (!w) return std::nullopt;
  // The window is asked about one kind at a time and the first match wins. A kind absent from this
  // list reads as none, so a new one must be added here too.
  for (NoticeKind kind :
       {NoticeKind::Info, NoticeKind::Success, NoticeKind::Warning, NoticeKind::Error,
        NoticeKind::System, NoticeKind::Friend, NoticeKind::Chat, NoticeKind::Invite})
    if (w->notice_kind_is(kind)) return kind;
  return std::nullopt;
}

void set_notice_visible(const Weak<MainWindow>& main, bool visible) {
  if (auto w = main.upgrade()) w->set_notice_visible(visible);
}

void invoke_change_status(const Weak<MainWindow>& main, std::string_view status) {
  if (auto w = main.upgrade()) w->invoke_change_status(status);
}

void invoke_open_profile(const Weak<MainWindow>& main, std::string_view user_id) {
  if (auto w = main.upgrade()) w->invoke_open_profile(user_id);
}

void invoke_accept_game_invite(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->invoke_accept_game_invite();
}

void invoke_dismiss_game_invite(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->invoke_dismiss_game_invite();
}

bool restore_window(const Weak<MainWindow>& main) {
  auto w = main.upgrade();
  if (!w) return false;
  w->restore_window();
  // With no loaded window there is nothing that could have stayed hidden, so that counts as
  // success.
  return w->window() == nullptr || !w->is_hidden();
}

void hide_window(const Weak<MainWindow>& main) {
  if (auto w = main.upgrade()) w->hide();
}

}  // namespace halvolauncher::ui
