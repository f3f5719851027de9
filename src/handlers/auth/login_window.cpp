#include "handlers/auth/login_window.h"

#include <QQuickWindow>
#include <algorithm>

#include "base/text.h"
#include "context/backend.h"
#include "core/auth/calls.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "handlers/auth/account_state.h"
#include "lifecycle/lifecycle.h"
#include "ui/frame.h"
#include "ui/navigation.h"
#include "ui/post.h"
#include "ui/text_bounds.h"

namespace halvolauncher::handlers::auth {
namespace {

namespace calls = core::auth;
namespace config = core::config;
constexpr core::logging::Logger kLogger{kLog};

std::string api_url_of(const HandlerContext& ctx) {
  return ctx.app_state->with([](AppStateData& d) { return d.config.api_url; });
}

config::LauncherConfig config_of(const HandlerContext& ctx) {
  return ctx.app_state->with([](AppStateData& d) { return d.config; });
}

ui::Weak<ui::LoginWindow> weak_window(const LoginContext& context) {
  auto window = context.window->get();
  return window ? window->as_weak() : ui::Weak<ui::LoginWindow>();
}

// The outcome of a sign-in or sign-up task of the login window.
void post_sign_in_result(const LoginContext& context, base::Result<calls::AuthResponse> answer) {
  auto weak = weak_window(context);
  if (!answer) {
    ui::post_to(weak, [message = answer.error().message()](const ui::LoginWindow& w) {
      w.set_busy(false);
      w.set_error_message(message);
    });
    return;
  }
  ui::post([context, answer = std::move(*answer)] {
    complete_sign_in(context, answer.token, answer.user);
  });
}

void register_callbacks(const ui::LoginWindow& window, const LoginContext& context) {
  // The callbacks reach the window through the context's slot, never through a handle of
  // their own, so the window does not keep itself alive.
  window.on_close([context] {
    if (context.handlers.lifecycle)
      context.handlers.lifecycle->request_shutdown(lifecycle::Reason::login_closed);
  });
  window.on_minimize([context] {
    if (auto w = context.window->get())
      if (QQuickWindow* win = w->window()) win->showMinimized();
  });
  window.on_login([context](const std::string& login_text, const std::string& password) {
    login(context, login_text, password);
  });
  window.on_register(
      [context](const std::string& username, const std::string& email, const std::string& pw) {
        register_account(context, username, email, pw);
      });
  window.on_select_saved_account(
      [context](const std::string& id) { select_saved_account(context, id); });
  window.on_remove_saved_account(
      [context](const std::string& id) { remove_saved_account(context, id); });
}

// The window in the slot, created with its callbacks when the slot is empty; false when it
// cannot be created.
bool create_into(std::optional<ui::LoginWindow>& slot, const LoginContext& context) {
  if (slot) return true;
  auto created = ui::LoginWindow::create();
  if (!created) {
    kLogger.error("Failed to instantiate LoginWindow: " + created.error().chain());
    return false;
  }
  register_callbacks(*created, context);
  slot = std::move(*created);
  return true;
}

}  // namespace

void open_login_window(const std::weak_ptr<LoginContext>& context) {
  if (auto held = context.lock()) show_login_window(*held);
}

void prepare_login_window(const std::weak_ptr<LoginContext>& context) {
  if (auto held = context.lock()) prepare_login_window(*held);
}

void prepare_login_window(const LoginContext& context) {
  context.window->with([&](std::optional<ui::LoginWindow>& slot) {
    // The native window too: showing it then only maps it.
    if (create_into(slot, context) && slot->window() != nullptr) slot->window()->create();
  });
}

void show_login_window(const LoginContext& context) {
  context.window->with([&](std::optional<ui::LoginWindow>& slot) {
    if (!create_into(slot, context)) return;
    const auto config = config_of(context.handlers);
    slot->set_show_login_form(false);
    slot->set_error_message("");
    slot->set_busy(false);
    slot->set_login_name("");
    fill_saved_accounts(*slot, config);
    slot->restore_window();
    if (slot->window() != nullptr && slot->is_hidden())
      kLogger.error("Failed to show LoginWindow: the window could not be shown");
    else
      kLogger.info("LoginWindow shown successfully");
  });
}

void hide_login_window(const std::weak_ptr<LoginContext>& context) {
  auto held = context.lock();
  if (!held) return;
  if (auto w = held->window->get()) w->hide();
}

std::vector<SavedAccountItem> saved_account_rows(const config::LauncherConfig& config) {
  std::vector<SavedAccountItem> rows;
  rows.reserve(config.saved_accounts.size());
  for (const auto& account : config.saved_accounts) {
    const auto& user = account.user;
    rows.push_back({base::text::initial(user.username, "U"), user.display_name.value_or(""),
                    user.email, user.id, user.username});
  }
  return rows;
}

void fill_saved_accounts(const ui::LoginWindow& window, const config::LauncherConfig& config) {
  auto rows = saved_account_rows(config);
  const bool any = !rows.empty();
  auto model = std::make_shared<ui::RowModel<SavedAccountItem>>();
  model->set_rows(std::move(rows));
  window.set_has_saved_accounts(any);
  if (!any) window.set_show_login_form(true);
  window.set_saved_accounts(std::move(model));
}

void login(const LoginContext& context, const std::string& login_text,
           const std::string& password) {
  auto window = context.window->get();
  if (!window) return;
  const std::string trimmed(base::text::trim(login_text));
  if (trimmed.empty() || password.empty()) {
    window->set_error_message(kFillAllFields);
    return;
  }
  window->set_busy(true);
  window->set_error_message("");
  const std::string api_url = api_url_of(context.handlers);
  context.handlers.start_process_work([context, api_url, trimmed, password] {
    post_sign_in_result(
        context, calls::login(*backend_client(context.handlers, api_url), trimmed, password));
  });
}

void register_account(const LoginContext& context, const std::string& username,
                      const std::string& email, const std::string& password) {
  auto window = context.window->get();
  if (!window) return;
  const std::string invite = window->get_invite_code();
  const std::string user(base::text::trim(username));
  const std::string mail(base::text::trim(email));
  if (user.empty() || mail.empty() || password.empty()) {
    window->set_error_message(kFillAllFields);
    return;
  }
  window->set_busy(true);
  window->set_error_message("");
  const std::string api_url = api_url_of(context.handlers);
  context.handlers.start_process_work([context, api_url, user, mail, password, invite] {
    post_sign_in_result(context, calls::register_account(*backend_client(context.handlers, api_url),
                                                         user, mail, password, invite));
  });
}

void select_saved_account(const LoginContext& context, const std::string& id) {
  auto window = context.window->get();
  if (window && window->get_busy()) return;
  const auto& ctx = context.handlers;
  auto activated = ctx.app_state->with(
      [&](AppStateData& d) -> std::optional<std::pair<std::string, config::LauncherConfig>> {
        auto account = config::use_saved_account(d.config, id);
        if (!account) return std::nullopt;
        return std::pair{account->token, d.config};
      });
  if (!activated) return;
  // A failed save is ignored: the change stays in memory.
  save_config(ctx, std::move(activated->second), [](const base::Error&) {});
  const auto token = std::move(activated->first);
  const unsigned serial = ++*context.check_serial;
  if (window) {
    window->set_busy(true);
    window->set_error_message("");
  }
  // The check is the picked account's request: once that account has ended (its removal), it
  // lands nothing; the removal frees the window.
  ctx.start(
      [context, token = token, serial] { check_saved_account_session(context, token, serial); });
}

void check_saved_account_session(const LoginContext& context, const std::string& token,
                                 unsigned serial) {
  const std::string api_url = api_url_of(context.handlers);
  calls::SessionCheck check =
      calls::check_session(*backend_client(context.handlers, api_url), token);
  ui::post([context, token, serial, check = std::move(check)] {
    if (*context.check_serial != serial) return;
    const auto& ctx = context.handlers;
    // An account removed while its check ran stays removed: the result is dropped.
    const auto username = ctx.app_state->with([&](AppStateData& d) -> std::optional<std::string> {
      auto it = std::ranges::find_if(d.config.saved_accounts,
                                     [&](const auto& account) { return account.token == token; });
      if (it == d.config.saved_accounts.end()) return std::nullopt;
      return it->user.username;
    });
    if (!username) {
      kLogger.info("Saved-account session check dropped: the account was removed");
      if (auto w = weak_window(context).upgrade()) w->set_busy(false);
      return;
    }
    if (check.verdict == calls::SessionVerdict::valid) {
      complete_sign_in(context, token, *check.user);
      return;
    }
    // The picked account is no longer the active session; it stays saved with its token.
    auto config = ctx.app_state->with([](AppStateData& d) {
      d.config.auth_token.reset();
      d.config.auth_user.reset();
      return d.config;
    });
    save_config(ctx, std::move(config));
    auto window = weak_window(context);
    if (check.verdict == calls::SessionVerdict::refused) {
      reset_login_after_expired_session(window, *username);
      return;
    }
    kLogger.warn("Saved-account session check failed", {{"error", check.problem}});
    if (auto w = window.upgrade()) {
      w->set_busy(false);
      w->set_error_message(check.message);
    }
  });
}

void reset_login_after_expired_session(const ui::Weak<ui::LoginWindow>& window,
                                       const std::string& username) {
  auto w = window.upgrade();
  if (!w) return;
  w->set_busy(false);
  w->set_show_login_form(true);
  w->set_form_tab(0);
  w->set_error_message(kSessionExpired);
  w->set_login_name(ui::text_bounds::cut(username, ui::text_bounds::kName));
}

bool open_login_after_expired_session(const std::weak_ptr<LoginContext>& context,
                                      const std::string& username) {
  auto held = context.lock();
  if (!held) return false;
  const auto main = held->handlers.main_window;
  const bool main_shown = !ui::is_hidden(main);
  const bool login_shown = [&] {
    auto w = held->window->get();
    return w && !w->is_hidden();
  }();
  if (!main_shown && !login_shown) return false;
  if (!login_shown) show_login_window(*held);
  // A check of a saved account picked meanwhile is dropped: the form says where things stand.
  ++*held->check_serial;
  auto w = held->window->get();
  if (!w) return false;
  reset_login_after_expired_session(w->as_weak(), username);
  if (main_shown) hide_signed_out_main_later(main);
  return true;
}

void remove_saved_account(const LoginContext& context, const std::string& id) {
  const auto& ctx = context.handlers;
  // The removed account may be the active session (picked, its check under way): it ends here.
  const bool active = ctx.app_state->with(
      [&](AppStateData& d) { return d.config.auth_user && d.config.auth_user->id == id; });
  if (active) {
    ctx.account_scope->end(ctx, AccountEnd::removed);
    // Its session check, if one runs, lands nothing now: the window is free again.
    ++*context.check_serial;
    if (auto window = context.window->get()) window->set_busy(false);
  }
  auto [api_url, token, config] = ctx.app_state->with([&](AppStateData& d) {
    std::string saved_token;
    auto it = std::ranges::find_if(d.config.saved_accounts,
                                   [&](const auto& account) { return account.user.id == id; });
    if (it != d.config.saved_accounts.end()) saved_token = it->token;
    config::forget_saved_account(d.config, id);
    return std::tuple{d.config.api_url, saved_token, d.config};
  });
  if (active && !ctx.main_window.expired()) {
    ui::set_logged_in(ctx.main_window, false);
  }
  save_config(ctx, config, [](const base::Error& error) {
    kLogger.warn("Failed to save the configuration after removing an account: " + error.chain());
  });
  // A game launched under the removed account keeps its session until its end work is done.
  revoke_session(ctx, api_url, token, core::auth::pending_revokes::Scope::session);
  if (auto window = context.window->get()) fill_saved_accounts(*window, config);
}

void spawn_remote_logout(const HandlerContext& ctx, const std::string& api_url,
                         const std::string& token) {
  if (token.empty()) return;
  ctx.start_process_work([ctx, api_url, token] {
    if (auto done = calls::logout_remote(*backend_client(ctx, api_url), token); !done)
      kLogger.warn("Server-side logout failed: " + done.error().chain());
  });
}

bool revoke_session(const HandlerContext& ctx, const std::string& api_url, const std::string& token,
                    core::auth::pending_revokes::Scope scope) {
  namespace revokes = core::auth::pending_revokes;
  if (token.empty()) return false;
  const bool every = scope == revokes::Scope::every_session;
  auto secrets = ctx.config.store().secrets;
  // The request itself, its revoke kept on disk under `id` (empty: not kept). The entry goes
  // once the backend took it (2xx, or 401: the session is gone already); a failure keeps it for
  // a paced try and the next start.
  auto request = [ctx, api_url, token, scope, every, secrets](const std::string& id) {
    base::Error why;
    const revokes::Revoke revoke{id, api_url, scope, token};
    if (revokes::PendingRevokes::make(*backend_client(ctx, api_url), revoke, &why) !=
        revokes::Outcome::made) {
      kLogger.warn((every ? "Server-side logout-all failed: " : "Server-side logout failed: ") +
                   why.chain());
      if (!id.empty()) ctx.services->games->revoke_failed(every);
      return;
    }
    if (every) kLogger.info("All sessions of the account were revoked");
    if (id.empty()) return;
    if (auto forgot = revokes::PendingRevokes(secrets).forget(id); !forgot)
      kLogger.warn("A made session revoke stays on disk: " + forgot.error().chain());
  };
  // Written down before its request: a revoke is owed from now until the backend took it.
  auto keep = [api_url, token, scope, secrets] {
    auto id = revokes::PendingRevokes(secrets).keep(api_url, token, scope);
    if (id) return *id;
    kLogger.warn("A session revoke is not kept for a later try: " + id.error().chain());
    return std::string();
  };
  // Every device signs out at once: the backend's call ends every session of the account, this
  // one too, so nothing waits for this device's game (whose upload stays owed, made at the
  // account's next sign-in).
  if (every) {
    ctx.services->games->account_ended_everywhere(token);
    ctx.start_process_work([keep, request] { request(keep()); });
    return false;
  }
  // Whichever of the keeping and the held revoke runs first, the other sees it under this lock.
  struct Kept {
    std::mutex mutex;
    std::string id;
    bool kept = false;
  };
  auto kept = std::make_shared<Kept>();
  auto held_revoke = [ctx, kept, keep, request] {
    ctx.start_process_work([kept, keep, request] {
      std::lock_guard lock(kept->mutex);
      if (!kept->kept) {
        kept->id = keep();
        kept->kept = true;
      }
      request(kept->id);
    });
  };
  if (!ctx.services->games->account_ended(token, held_revoke)) {
    ctx.start_process_work([keep, request] { request(keep()); });
    return false;
  }
  ctx.start_process_work([kept, keep] {
    std::lock_guard lock(kept->mutex);
    if (kept->kept) return;
    kept->id = keep();
    kept->kept = true;
  });
  return true;
}

void complete_sign_in(const LoginContext& context, const std::string& token,
                      const core::auth::AuthUserInfo& user) {
  const auto& ctx = context.handlers;
  const auto owned = user.owned_game_ids.value_or(std::vector<std::string>{});
  auto config = ctx.app_state->with([&](AppStateData& d) {
    if (!owned.empty() && std::ranges::find(owned, d.selected_game_id.str()) == owned.end()) {
      d.selected_game_id = core::GameId(owned.front());
      d.config.selected_game_id = owned.front();
    }
    config::remember_saved_account(d.config, token, user);
    return d.config;
  });
  save_config(ctx, config, [](const base::Error& error) {
    kLogger.error("Failed to save the configuration after signing in: " + error.chain());
  });
  // Stored, the account begins (its presence connection before the window shows it), then the
  // window announces it.
  ctx.account_scope->begin(ctx, AccountStart::signed_in, config);
  ui::post([context, config] { activate_user_session(context, config); });
}

void refresh_library_for_session(const HandlerContext& ctx, const ui::Weak<ui::MainWindow>& main) {
  ctx.services->library->refresh_library_view(main, library_view(*ctx.app_state));
  ctx.services->library->reload_catalog(ctx.app_state, ctx.main_window);
}

void refresh_profile_for_session(const ui::Weak<ui::MainWindow>& main) {
  if (ui::current_page_is(main, ui::Page::Profile)) ui::navigate(main, ui::Page::Profile);
}

void activate_user_session(const LoginContext& context,
                           const core::config::LauncherConfig& config) {
  const auto& ctx = context.handlers;
  if (const auto& main = ctx.main_window; !main.expired()) {
    ui::set_logged_in(main, true);
    ctx.account_scope->announce(ctx, AccountChange::began, config, true);
    refresh_library_for_session(ctx, main);
    refresh_profile_for_session(main);
    if (!ui::restore_window(main))
      kLogger.error(
          "Failed to show MainWindow in activate_user_session: the window could not be shown");
    else
      kLogger.info("User session activated successfully");
  }
  if (auto window = context.window->get()) {
    window->set_busy(false);
    window->set_error_message("");
    // A sign-out since has shown the login window again: it stays.
    ui::post_after(kWindowSwapDelay, [weak = window->as_weak(), main = ctx.main_window] {
      if (ui::logged_in(main) == false) return;
      if (auto w = weak.upgrade()) w->hide();
    });
  }
}

void hide_signed_out_main_later(const ui::Weak<ui::MainWindow>& main) {
  ui::post_after(kWindowSwapDelay, [main] {
    if (ui::logged_in(main) == false) ui::hide_window(main);
  });
}

}  // namespace halvolauncher::handlers::auth
