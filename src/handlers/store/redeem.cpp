/*
 * Carries an activation code from the dialog to the backend and its outcome back. The UI handler
 * validates the text and session, marks the dialog busy and starts the blocking work, which
 * redeems, re-reads the account and posts the result to the UI thread. The dialog's busy flag
 * links the steps: it blocks a second submission and closing until the result is applied.
 */
#include "handlers/store/redeem.h"

#include <algorithm>

#include "context/backend.h"
#include "core/logging/logging.h"
#include "ui/post.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {
namespace {

namespace calls = core::store;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::store"};

}  // namespace

void handle_redeem_code(const ui::StoreArea& store, const HandlerContext& ctx,
                        const std::string& typed) {
  if (store.get_redeem_busy()) return;
  // Cleared before the checks, so an earlier success text never stands beside a new error.
  store.set_redeem_success_text("");
  auto code = calls::normalize_redeem_code(typed);
  if (!code) {
    store.set_redeem_error(std::string(kRedeemInvalidCode));
    return;
  }
  auto token = ctx.app_state->with([](AppStateData& d) { return d.config.auth_token; });
  if (!token) {
    store.set_redeem_error(std::string(kRedeemSignIn));
    return;
  }
  store.set_redeem_code_text(*code);
  store.set_redeem_error("");
  store.set_redeem_busy(true);
  if (ctx.runtime != nullptr)
    ctx.start([ctx, token = *token, code = *code] { redeem_and_refresh(ctx, token, code); });
}

void redeem_and_refresh(const HandlerContext& ctx, const std::string& token,
                        const std::string& code) {
  const auto client = backend_client(ctx);
  // Read before the call, so the checked redemption gets the account as it stood without this
  // code.
  const auto known = ctx.app_state->with([](AppStateData& d) { return d.config.auth_user; });
  // A game that a lost answer's read-back finds is named as the library's catalog names it.
  auto title_of = [&ctx](std::string_view id) {
    // An id that the catalog does not hold gives an empty title.
    return ctx.app_state->with([&](AppStateData& d) {
      auto entry = std::ranges::find(d.catalog.games, id, &core::content::GameEntry::id);
      return entry != d.catalog.games.end() ? entry->name : std::string();
    });
  };
  auto result = calls::redeem_code_checked(*client, token, code, known, title_of);
  // Filled only when both the redemption and the account re-read succeed. If just the re-read
  // fails, the dialog still reports success, but nothing is saved, announced or reloaded.
  std::optional<core::config::LauncherConfig> config;
  std::vector<std::string> owned;
  if (result) {
    if (auto user = calls::refresh_after_purchase(*client, token)) {
      owned = user->owned_game_ids.value_or(std::vector<std::string>{});
      config = ctx.app_state->with([&](AppStateData& d) {
        // The user is stored only while the request is current; the configuration is returned
        // either way, so the saved copy matches the state.
        if (ctx.request_current()) d.config.auth_user = *user;
        return d.config;
      });
      save_config(ctx, *config);
    }
  }
  ui::post_to_area<ui::StoreArea>(ctx.main_window, [ctx, result, config](const ui::StoreArea& s) {
    apply_redeem_result(s, ctx, result, config);
  });
  if (config && ctx.backend)
    ctx.services->store->load_store_catalog(*client, std::move(owned), ctx.main_window);
}

void apply_redeem_result(const ui::StoreArea& store, const HandlerContext& ctx,
                         const base::Result<calls::RedeemResult>& result,
                         const std::optional<core::config::LauncherConfig>& config) {
  store.set_redeem_busy(false);
  // A failure leaves the code in its field for another try; a success empties it.
  if (!result) {
    store.set_redeem_error(result.error().message());
    return;
  }
  store.set_redeem_code_text("");
  store.set_redeem_success_text(calls::redeem_success_text(*result));
  if (config) {
    // The account change is announced before the library view is rebuilt from the state.
    ctx.account_scope->announce(ctx, AccountChange::changed, *config, true);
    ctx.services->library->refresh_library_view(ctx.main_window, library_view(*ctx.app_state));
  }
  kLogger.info("Código resgatado (" + result->kind + ")");
}

void open_redeem_dialog(const ui::StoreArea& store) {
  store.set_redeem_code_text("");
  store.set_redeem_error("");
  store.set_redeem_success_text("");
  store.set_redeem_busy(false);
  store.set_redeem_dialog_visible(true);
}

void close_redeem_dialog(const ui::StoreArea& store) {
  if (!store.get_redeem_busy()) store.set_redeem_dialog_visible(false);
}

void register_redeem_callbacks(const ui::StoreArea& store, const HandlerContext& ctx) {
  // The callbacks hold the area weakly and do nothing once it is gone.
  const auto weak = store.as_weak();
  store.on_redeem_code([weak, ctx](const std::string& typed) {
    if (auto s = weak.upgrade()) handle_redeem_code(*s, ctx, typed);
  });
  store.on_open_redeem_dialog([weak] {
    if (auto s = weak.upgrade()) open_redeem_dialog(*s);
  });
  store.on_close_redeem_dialog([weak] {
    if (auto s = weak.upgrade()) close_redeem_dialog(*s);
  });
}

}  // namespace halvolauncher::handlers::store
