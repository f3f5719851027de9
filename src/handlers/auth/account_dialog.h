#pragma once

// The main window's account handlers: the account dialog (open, close, mode, in-app sign-in and
// sign-up) and the sign-out family (sign out, sign out on every device, switch account), which
// hands over to the login window. UI thread; backend calls run on the blocking pool and post
// their outcome back with weak window handles.

#include <functional>
#include <memory>
#include <string>

#include "core/config/file.h"
#include "handlers/auth/login_window.h"
#include "ui/windows/account_area.h"

namespace halvolauncher::handlers::auth {

// The notice of a configuration save that failed after an account change.

// The sign-out family, and the end of a session the backend refused (401): the saved account is
// kept with its token, nothing is revoked, and the login form shows kSessionExpired.
enum class SignOut { this_device, all_devices, switch_account, refused };

// Registers the handlers above on the account area, each with its copy of the context, and the
// two endings above on the context's account scope.
void register_callbacks(const ui::AccountArea& account, const LoginContext& context);

// Mode 2 when signed in, else 0; message empty, busy false, visible.
void open_account_dialog(const ui::AccountArea& account, const LoginContext& context);
// Trims the login (the password as typed); a blank field gives "Preencha todos os campos."
// and sends nothing; otherwise busy and the sign-in task.
void dialog_login(const ui::AccountArea& account, const LoginContext& context,
                  const std::string& login, const std::string& password);
// As dialog_login; the invite code is read from the window (signup_invite_code).
void dialog_register(const ui::AccountArea& account, const LoginContext& context,
                     const std::string& username, const std::string& email,
                     const std::string& password);
// The sign-out family: the account ended (every part of its scope, presence among them), the
// session cleared (the saved account removed and the token revoked, except for a switch and a
// refused session), the login window shown, the main window signed out and hidden 60 ms later.
void sign_out(const LoginContext& context, SignOut kind);
// A request of the account was refused with 401 for `token`: while it is still the session's
// token, sign_out with SignOut::refused; otherwise (signed out or another account) nothing.
void end_refused_session(const LoginContext& context, const std::string& token);
// The reporter of refused tokens for the run's backend client (any thread): each token goes to
// end_refused_session, on the UI thread, of the login context `login` holds by then.
std::function<void(const std::string& token)> refused_session_reporter(
    SharedSlot<std::weak_ptr<LoginContext>> login);
// The account's part these handlers end (UI thread): the account dialog closed, idle, without
// a message. register_callbacks sets it on the scope, with the top bar's and the wallet's parts
// (account_state.h).
void end_account_dialog(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::auth
