/*
 * Asks the backend whom a session token belongs to and sorts what comes back into one of three
 * verdicts. The tests run from the transport inwards: no answer, a refusing status, another
 * failing status, a body that cannot be had, then the two accepted JSON shapes, and the first
 * match returns.
 */
#include "handlers/auth/session_check.h"

#include "base/json.h"
#include "base/text.h"
#include "core/auth/calls.h"
#include "core/http.h"

namespace halvolauncher::handlers::auth {

namespace calls = core::auth;

SessionCheck check_session(const calls::AuthClient& client, const std::string& token) {
  calls::Call call{"GET", "/api/users/me", token, std::nullopt, std::nullopt};
  auto sent = client.send(call, calls::texts::fetch_me.connection);
  if (!sent)
    return {SessionVerdict::unknown, std::nullopt, sent.error().chain(), sent.error().message()};
  // Tested before the general failure below, which would otherwise turn a 401 or 403 into unknown.
  if (sent->status == 401 || sent->status == 403)
    return {SessionVerdict::refused, std::nullopt, core::http::status_text(sent->status),
            calls::refusal(*sent, calls::texts::fetch_me).message()};
  if (!sent->success())
    return {SessionVerdict::unknown, std::nullopt, core::http::status_text(sent->status),
            calls::refusal(*sent, calls::texts::fetch_me).message()};
  if (!sent->body)
    return {SessionVerdict::unknown, std::nullopt, sent->body.error().chain(),
            std::string(calls::texts::fetch_me.invalid_answer)};
  const std::string body = base::text::decode_utf8_lossy(*sent->body);
  // The bare record is tried on the same text only when the wrapped shape does not read.
  if (auto wrapped = base::json::read<calls::MeWrapper>(body))
    return {SessionVerdict::valid, std::move(wrapped->user), {}, {}};
  if (auto bare = base::json::read<calls::AuthUserInfo>(body))
    return {SessionVerdict::valid, std::move(*bare), {}, {}};
  return {SessionVerdict::unknown, std::nullopt, std::string(calls::texts::kMeCorrupt),
          std::string(calls::texts::kMeCorrupt)};
}

}  // namespace halvolauncher::handlers::auth
