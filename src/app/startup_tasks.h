#pragma once

// The start-up tasks that bring the stored session up to date once the windows exist, and the
// account view they fill.
//
// The session check signs the user out only when the backend refuses the token (401 or 403); no
// answer, a time-out, another refusal (5xx) or an unreadable answer keep the session for this
// run. Offline mode skips the check.

#include <optional>
#include <string>

#include "context/handler_context.h"
#include "core/auth/calls.h"
#include "core/auth/records.h"

namespace halvolauncher::main {

// The session check (GET /api/users/me with the token) is one of the account calls.
using core::auth::check_session;
using core::auth::SessionCheck;
using core::auth::SessionVerdict;

// The session-validation task (blocking pool): checks the token; a refused session is removed
// from the configuration (saved) and presence is stopped; a valid one stores the fresh user,
// moves the selection to an owned game when needed, and starts the signed-in catalog load, the
// inbox refresh and the friends sync. The UI side is posted to the main window.
// The check goes through the context's shared client on api_url.
void validate_session_at_start(const HandlerContext& ctx, const std::string& api_url,
                               const std::string& token);

// Spawns the tasks of a start with a stored token (presence, inventory, session check) or
// without one (the signed-out store catalog). UI thread.
void spawn_startup_tasks(const HandlerContext& ctx, const core::config::LauncherConfig& config);

}  // namespace halvolauncher::main
