#include "handlers/auth/account_dialog.h"

#include "base/text.h"
#include "context/account_scope.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/auth/calls.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "handlers/auth/account_state.h"
#include "ui/frame.h"
#include "ui/post.h"
#include "ui/windows/account_area.h"

namespace halvolauncher::handlers::auth {
namespace {

namespace calls = core::auth;
namespace config = core::config;
constexpr core::logging::Logger kLogger{kLog};

// The in-app session from a successful sign-in or sign-up (blocking pool): stored and saved, the
// account begun (its parts start their loads), then the window updated. The account is not
// added to the saved accounts and the selected game stays.
void start_in_app_session(const LoginContext& context, calls::AuthResponse answer) {
  const auto& ctx = context.handlers;
  auto config = ctx.app_state->with([&](AppStateData& d) {
    d.config.auth_token = answer.token;
    d.config.auth_user = answer.user;
    return d.config;
  });
  auto saved = save_config_and_wait(ctx, config);
  const auto weak = ctx.main_window;
  ctx.account_scope->begin(ctx, AccountStart::signed_in, config);

  std::optional<std::string> save_error;
  if (!saved) save_error = saved.error().chain();
  ui::post_to_area<ui::AccountArea>(weak, [ctx, weak, config,
                                           save_error](const ui::AccountArea& account) {
    ctx.account_scope->announce(ctx, AccountChange::began, config, true);
    refresh_library_for_session(ctx, weak);
    refresh_profile_for_session(weak);
    account.set_account_dialog_busy(false);
    account.set_account_dialog_visible(false);
    if (save_error) {
      kLogger.error("Failed to save the configuration after signing in: " + *save_error);
      notices::show_notification(*ctx.notices, weak, kSaveFailedTitle, kSaveFailedMessage,
                                 *save_error, notices::NoticeKind::Error, notices::kLauncherIcon);
    }
  });
}

void post_dialog_result(const LoginContext& context, base::Result<calls::AuthResponse> answer) {
  if (!answer) {
    ui::post_to_area<ui::AccountArea>(
        context.handlers.main_window,
        [message = answer.error().message()](const ui::AccountArea& account) {
          account.set_account_dialog_busy(false);
          account.set_account_dialog_message(message);
        });
    return;
  }
  start_in_app_session(context, std::move(*answer));
}

template <class F>
auto with_account(const LoginContext& context, F fn) {
  return [weak = context.handlers.main_window, context, fn = std::move(fn)](auto&&... args) {
    if (auto account = ui::AccountArea::of(weak))
      fn(*account, context, std::forward<decltype(args)>(args)...);
  };
}

AccountEnd account_end_of(SignOut kind) {
  switch (kind) {
    case SignOut::this_device:
      return AccountEnd::sign_out;
    case SignOut::all_devices:
      return AccountEnd::sign_out_everywhere;
    case SignOut::switch_account:
      return AccountEnd::switch_account;
    case SignOut::refused:
      return AccountEnd::refused;
  }
  return AccountEnd::sign_out;
}

// Marks the dialog busy with no message; the backend address the request goes to.
std::string begin_dialog_request(const ui::AccountArea& account, const LoginContext& context) {
  account.set_account_dialog_busy(true);
  account.set_account_dialog_message("");
  return context.handlers.app_state->with([](AppStateData& d) { return d.config.api_url; });
}

}  // namespace

void open_account_dialog(const ui::AccountArea& account, const LoginContext& context) {
  const bool signed_in = context.handlers.app_state->with(
      [](AppStateData& d) { return d.config.auth_user.has_value(); });
  account.set_account_dialog_mode(signed_in ? ui::AccountDialogMode::Account
                                            : ui::AccountDialogMode::SignIn);
  account.set_account_dialog_message("");
  account.set_account_dialog_busy(false);
  account.set_account_dialog_visible(true);
}

void dialog_login(const ui::AccountArea& account, const LoginContext& context,
                  const std::string& login, const std::string& password) {
  const std::string trimmed(base::text::trim(login));
  if (trimmed.empty() || password.empty()) {
    account.set_account_dialog_message(kFillAllFields);
    return;
  }
  const std::string api_url = begin_dialog_request(account, context);
  context.handlers.start_process_work([context, api_url, trimmed, password] {
    post_dialog_result(context,
                       calls::login(*backend_client(context.handlers, api_url), trimmed, password));
  });
}

void dialog_register(const ui::AccountArea& account, const LoginContext& context,
                     const std::string& username, const std::string& email,
                     const std::string& password) {
  const std::string invite = account.get_signup_invite_code();
  const std::string user(base::text::trim(username));
  const std::string mail(base::text::trim(email));
  if (user.empty() || mail.empty() || password.empty()) {
    account.set_account_dialog_message(kFillAllFields);
    return;
  }
  const std::string api_url = begin_dialog_request(account, context);
  context.handlers.start_process_work([context, api_url, user, mail, password, invite] {
    post_dialog_result(context, calls::register_account(*backend_client(context.handlers, api_url),
                                                        user, mail, password, invite));
  });
}

void sign_out(const LoginContext& context, SignOut kind) {
  const auto& ctx = context.handlers;
  // Everything opened or started under the account ends with it, before the session goes.
  ctx.account_scope->end(ctx, account_end_of(kind));
  bool forgot = false;
  std::string ended_token, api_url, username;
  auto config = ctx.app_state->with([&](AppStateData& d) {
    if (d.config.auth_token && d.config.auth_user) {
      ended_token = *d.config.auth_token;
      username = d.config.auth_user->username;
      api_url = d.config.api_url;
      if (kind == SignOut::this_device || kind == SignOut::all_devices) {
        config::forget_saved_account(d.config, d.config.auth_user->id);
        forgot = true;
      }
    }
    d.config.auth_token.reset();
    d.config.auth_user.reset();
    return d.config;
  });
  // ---- the running game's hold on the ended account ----
  // A game launched under the account keeps its session to the end of its end work (cloud
  // upload, playtime report): the revoke waits for it.
  // A switch keeps the session (the account stays saved): the game's hold only tells the user.
  if (kind == SignOut::this_device)
    revoke_session(ctx, api_url, ended_token, core::auth::pending_revokes::Scope::session);
  else if (kind == SignOut::all_devices)
    revoke_session(ctx, api_url, ended_token, core::auth::pending_revokes::Scope::every_session);
  else if (!ended_token.empty())
    ctx.services->games->account_ended(ended_token, {});
  // ---- end of the running game's hold ----
  if (forgot)
    save_config(ctx, config, [](const base::Error& error) {
      kLogger.warn("Failed to save the configuration after signing out: " + error.chain());
    });
  else
    save_config(ctx, config);
  show_login_window(context);
  if (kind == SignOut::refused)
    if (auto window = context.window->get())
      reset_login_after_expired_session(window->as_weak(), username);
  if (ui::AccountArea::of(ctx.main_window)) {
    ui::set_logged_in(ctx.main_window, false);
    hide_signed_out_main_later(ctx.main_window);
  }
}

void end_refused_session(const LoginContext& context, const std::string& token) {
  const bool current = context.handlers.app_state->with([&](AppStateData& d) {
    return d.config.auth_token == token && d.config.auth_user.has_value();
  });
  if (!current) return;
  kLogger.warn("The backend refused the session; signing out");
  sign_out(context, SignOut::refused);
}

std::function<void(const std::string& token)> refused_session_reporter(
    SharedSlot<std::weak_ptr<LoginContext>> login) {
  return [login = std::move(login)](const std::string& token) {
    ui::post([login, token] {
      if (auto held = login->get())
        if (auto context = held->lock()) end_refused_session(*context, token);
    });
  };
}

void end_account_dialog(const HandlerContext& ctx) {
  auto account = ui::AccountArea::of(ctx.main_window);
  if (!account) return;
  account->set_account_dialog_visible(false);
  account->set_account_dialog_busy(false);
  account->set_account_dialog_message("");
}

void register_callbacks(const ui::AccountArea& account, const LoginContext& context) {
  context.handlers.account_scope->set_ending(AccountPart::account_dialog, end_account_dialog);
  set_account_parts(*context.handlers.account_scope);
  account.on_open_account_dialog(with_account(context, open_account_dialog));
  account.on_close_account_dialog(with_account(
      context,
      [](const ui::AccountArea& a, const LoginContext&) { a.set_account_dialog_visible(false); }));
  account.on_set_account_dialog_mode(with_account(
      context, [](const ui::AccountArea& a, const LoginContext&, ui::AccountDialogMode mode) {
        a.set_account_dialog_mode(mode);
        a.set_account_dialog_message("");
      }));
  account.on_login(with_account(context, dialog_login));
  account.on_register(with_account(context, dialog_register));
  account.on_sign_out([context] { sign_out(context, SignOut::this_device); });
  account.on_sign_out_all_devices([context] { sign_out(context, SignOut::all_devices); });
  account.on_switch_account([context] { sign_out(context, SignOut::switch_account); });
}

}  // namespace halvolauncher::handlers::auth
