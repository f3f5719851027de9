#pragma once

// The check of a stored session token: GET /api/users/me. It tells a refusal (401, 403) from
// every other failure (no answer, a time-out, another status, an unreadable answer), which
// keeps the session at start-up and keeps the login window's picker. Blocking.

#include <optional>
#include <string>

#include "core/auth/client.h"
#include "core/auth/records.h"

namespace halvolauncher::handlers::auth {

enum class SessionVerdict { valid, refused, unknown };
struct SessionCheck {
  SessionVerdict verdict = SessionVerdict::unknown;
  std::optional<core::auth::AuthUserInfo> user;  // with valid
  std::string problem;                           // with refused or unknown, for the log
  // With refused or unknown: the user-facing sentence of the failure, as the fetch_me answer
  // rule gives it (the connection sentence, the backend's "error" text or the fallback).
  std::string message;
};
SessionCheck check_session(const core::auth::AuthClient& client, const std::string& token);

}  // namespace halvolauncher::handlers::auth
