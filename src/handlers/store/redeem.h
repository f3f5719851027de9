#pragma once

// The product activation dialog: redeeming a game key or a gift card, then refreshing the account
// and the store rows so that the library and the wallet show what the code gave. The handlers run
// on the UI thread; the redemption runs on the blocking pool.

#include <optional>
#include <string>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/store/purchases.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

inline constexpr std::string_view kRedeemInvalidCode =
    "Código inválido. O formato é XXXXX-XXXXX-XXXXX.";
inline constexpr std::string_view kRedeemSignIn = "Entre na sua conta para resgatar códigos.";

// redeem_code (the text as typed): ignored while a redemption runs; an invalid code or a missing
// session is the dialog's error; else the normalised code goes to the backend.
void handle_redeem_code(const ui::StoreArea& store, const HandlerContext& ctx,
                        const std::string& typed);
// The redemption (blocking pool): the call (with its outcome read back from the account when its
// answer is lost, core::store::redeem_code_checked), then on success the account re-read, stored
// and saved; then the outcome posted, then the store rows reloaded.
void redeem_and_refresh(const HandlerContext& ctx, const std::string& token,
                        const std::string& code);
// UI thread: the outcome in the dialog; with a refreshed configuration also the account view and
// the library (of ctx.main_window).
void apply_redeem_result(const ui::StoreArea& store, const HandlerContext& ctx,
                         const base::Result<core::store::RedeemResult>& result,
                         const std::optional<core::config::LauncherConfig>& config);

// The dialog opens idle with empty texts; it closes unless a redemption runs.
void open_redeem_dialog(const ui::StoreArea& store);
void close_redeem_dialog(const ui::StoreArea& store);

// Registers redeem_code, open_redeem_dialog and close_redeem_dialog on the store area.
void register_redeem_callbacks(const ui::StoreArea& store, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::store
