#pragma once

// The sign-in window's controller: one LoginWindow per process, shown when no session is
// stored (and after a sign-out), its saved-account picker, login and sign-up forms, and the
// sign-in completion that carries a session into the main window.
//
// Everything here runs on the UI thread. Backend calls run on the runtime's blocking pool and
// post their outcome back as closures holding weak window handles. Log texts are written under
// "halvolauncher::handlers::auth"; passwords, tokens and codes are never logged or shown.

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "context/handler_context.h"
#include "core/auth/pending_revokes.h"
#include "core/auth/records.h"
#include "core/config/file.h"
#include "ui/row_model.h"
#include "ui/windows/login_window.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::auth {

inline constexpr std::string_view kLog = "halvolauncher::handlers::auth";

// The login window's texts.
inline constexpr std::string_view kFillAllFields = "Preencha todos os campos.";
inline constexpr std::string_view kSessionExpired =
    "Sessão expirada para esta conta. Faça login com sua senha.";
// The delay before the window being left is hidden, once the other one is on screen.
inline constexpr std::chrono::milliseconds kWindowSwapDelay{60};

// One row of the account picker.
struct SavedAccountItem {
  std::string avatar_letter;  // first character of the user name, a-z upper-cased; "U" if empty
  std::string display_name;   // empty when the account has none
  std::string email;
  std::string id;  // the user id: the argument of both row callbacks
  std::string username;
  bool operator==(const SavedAccountItem&) const = default;
};
constexpr auto row_fields(std::type_identity<SavedAccountItem>) {
  return std::tuple{ui::row_field("avatar_letter", &SavedAccountItem::avatar_letter),
                    ui::row_field("display_name", &SavedAccountItem::display_name),
                    ui::row_field("email", &SavedAccountItem::email),
                    ui::row_field("id", &SavedAccountItem::id),
                    ui::row_field("username", &SavedAccountItem::username)};
}

// What the login window's handlers share: the window slot (empty until the window is first
// created, then the same window for the whole run) and the start-up's handler context.
struct LoginContext {
  SharedSlot<ui::LoginWindow> window = std::make_shared<Slot<ui::LoginWindow>>();
  HandlerContext handlers;
  // The number of the latest saved-account check; an older check's result is dropped.
  std::shared_ptr<unsigned> check_serial = std::make_shared<unsigned>(0);
};

// Start-up owns the run's context; the services reach it weakly (it holds the handler context,
// which holds the services).
using SharedLoginContext = std::shared_ptr<LoginContext>;

// Shows the login window of the context; nothing once the context is gone.
void open_login_window(const std::weak_ptr<LoginContext>& context);
// Creates the window (registering its callbacks) without showing it, unless it exists: the
// next show then costs no loading. Nothing once the context is gone.
void prepare_login_window(const std::weak_ptr<LoginContext>& context);
void prepare_login_window(const LoginContext& context);
// Creates the window on first use (registering its callbacks), refills it and shows it: the
// picker when saved accounts exist, else the login form; message empty, busy false; the form
// tab is left as it was.
void show_login_window(const LoginContext& context);
// Hides the context's window, if any; it stays in its slot.
void hide_login_window(const std::weak_ptr<LoginContext>& context);

// The picker's rows, in configuration order.
std::vector<SavedAccountItem> saved_account_rows(const core::config::LauncherConfig& config);
// Sets the rows, has_saved_accounts and show_login_form (true without rows).
void fill_saved_accounts(const ui::LoginWindow& window, const core::config::LauncherConfig& config);

// The window's callbacks, as show_login_window registers them.
void login(const LoginContext& context, const std::string& login, const std::string& password);
void register_account(const LoginContext& context, const std::string& username,
                      const std::string& email, const std::string& password);
void select_saved_account(const LoginContext& context, const std::string& id);
// Forgets the saved account and revokes its token; when it is the active session, the account
// ends first (its scope) and the main window is signed out.
void remove_saved_account(const LoginContext& context, const std::string& id);

// The saved-account check (blocking pool): the backend's user for the saved token. Valid: posts
// complete_sign_in. Refused (401, 403): posts the expired reset. Any other failure: posts the
// picker back with the failure's own sentence. Either failure ends the active session (the
// saved account keeps its token). A result of a check that is no longer the latest, or of an
// account removed meanwhile, is dropped (the window only leaves busy).
void check_saved_account_session(const LoginContext& context, const std::string& token,
                                 unsigned serial);
// The login form after a refused saved session: busy false, form shown, tab 0, the expired text,
// the account's user name in the form's first field.
void reset_login_after_expired_session(const ui::Weak<ui::LoginWindow>& window,
                                       const std::string& username);
// For an account whose stored session the backend refused at start-up: with the main window on
// screen, the login window shown (made on first use) on that login form and the main window
// hidden; with the login window on screen, that form on it. False (nothing shown) with neither
// on screen or once the context is gone.
bool open_login_after_expired_session(const std::weak_ptr<LoginContext>& context,
                                      const std::string& username);

// A successful sign-in, sign-up or session check of the login window (UI thread): moves the
// selection to an owned game when needed, remembers the account (saved), begins it (the
// account's parts start their loads) and posts the activation of the main window.
void complete_sign_in(const LoginContext& context, const std::string& token,
                      const core::auth::AuthUserInfo& user);
// The library of a fresh session: the view rebuilt for the account, then the catalog reloaded,
// after which the selected game's status check runs with the session's token.
void refresh_library_for_session(const HandlerContext& ctx, const ui::Weak<ui::MainWindow>& main);
// When the main window shows the own profile page, loads it again for the new session as a
// visit to the page does (every section: header, friends, comments, recent games, inventory).
void refresh_profile_for_session(const ui::Weak<ui::MainWindow>& main);
// The main window signed in and shown, then the login window hidden 60 ms later unless the main
// window has been signed out again by then.
void activate_user_session(const LoginContext& context, const core::config::LauncherConfig& config);
// The main window hidden kWindowSwapDelay from now, once the login window is on screen, unless
// a sign-in has shown it signed in again by then (a quick sign-in after a switch of account).
void hide_signed_out_main_later(const ui::Weak<ui::MainWindow>& main);

// Revokes the token on the server in a task of its own when it is not empty; a failure is only
// logged ("Server-side logout failed: ").
void spawn_remote_logout(const HandlerContext& ctx, const std::string& api_url,
                         const std::string& token);

// Ends the ended account's session `token` on the server in a task of its own. The revoke is
// kept on disk before its request and until the backend took it (2xx or 401), so that a failure
// (no answer, 5xx) is tried again while the launcher runs (GameService::revoke_failed) and at its
// next start. One session: at once when no running game holds it, else once the game's end work
// is done (GameService::account_ended, which tells the user). True when a game holds the
// session. Every session of the account: at once in every case (the other devices must not stay
// signed in while a game runs here; GameService::account_ended_everywhere tells the user that the
// game's saves go up at the next sign-in). A failure is logged ("Server-side logout failed: ",
// "Server-side logout-all failed: ").
bool revoke_session(const HandlerContext& ctx, const std::string& api_url, const std::string& token,
                    core::auth::pending_revokes::Scope scope);

}  // namespace halvolauncher::handlers::auth
