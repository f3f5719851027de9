#pragma once

// Opening a page of the web shop in the default browser, signed in when a session is stored:
// the shop's origin followed by the path, with a one-time sign-in code asked of the backend
// appended as "_sso_code=" (percent-encoded). Without a session, or when the code cannot be
// had, the page opens unchanged. The code request is the signed-in account's: once that account
// has ended, nothing opens. Logs show the address without the code. UI thread; the code request
// runs on the blocking pool.

#include <string>
#include <string_view>

#include "context/handler_context.h"

namespace halvolauncher::handlers::frame {

void open_web_page(const HandlerContext& ctx, std::string_view path);

// The address with the code appended ("&" when it already has a "?", else "?").
std::string with_sso_code(const std::string& address, std::string_view code);

}  // namespace halvolauncher::handlers::frame
