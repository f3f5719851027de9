#pragma once

// The backend's records of the signed-in user and of the account answers. AuthUserInfo is also
// kept in the configuration file (`auth_user`, each saved account's `user`) and written back
// there with all twelve keys, null for none. Plain values: copy them freely between threads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace halvolauncher::core::auth {

struct AuthUserInfo {
  std::string id;
  std::string username;
  std::string email;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::optional<bool> is_admin;
  std::optional<bool> is_banned;
  std::optional<std::int32_t> account_id;
  std::optional<std::int32_t> wallet_balance_cents;  // none is shown as zero
  std::optional<std::vector<std::string>> owned_game_ids;
  std::optional<std::string> bio;
  std::optional<std::string> country;

  bool operator==(const AuthUserInfo&) const = default;

  static constexpr auto json_record() {
    using S = AuthUserInfo;
    namespace j = base::json;
    return j::record<S>("AuthUserInfo", j::field("id", &S::id), j::field("username", &S::username),
                        j::field("email", &S::email), j::field("display_name", &S::display_name),
                        j::field("avatar_url", &S::avatar_url), j::field("is_admin", &S::is_admin),
                        j::field("is_banned", &S::is_banned),
                        j::field("account_id", &S::account_id),
                        j::field("wallet_balance_cents", &S::wallet_balance_cents),
                        j::field("owned_game_ids", &S::owned_game_ids), j::field("bio", &S::bio),
                        j::field("country", &S::country))
        .array_min(5);
  }
};

// The answer of "/api/users/me" when it wraps the user.
struct MeWrapper {
  AuthUserInfo user;

  bool operator==(const MeWrapper&) const = default;

  static constexpr auto json_record() {
    namespace j = base::json;
    return j::record<MeWrapper>("MeWrapper", j::field("user", &MeWrapper::user)).array_min(1);
  }
};

// The answer of sign-in and registration.
struct AuthResponse {
  std::string token;
  AuthUserInfo user;

  bool operator==(const AuthResponse&) const = default;

  static constexpr auto json_record() {
    using S = AuthResponse;
    namespace j = base::json;
    return j::record<S>("AuthResponse", j::field("token", &S::token), j::field("user", &S::user))
        .array_min(2);
  }
};

// The answer of the avatar upload.
struct AvatarResponse {
  std::string avatar_url;

  bool operator==(const AvatarResponse&) const = default;

  static constexpr auto json_record() {
    namespace j = base::json;
    return j::record<AvatarResponse>("AvatarResponse",
                                     j::field("avatar_url", &AvatarResponse::avatar_url))
        .array_min(1);
  }
};

// The body of a failed backend call; `error` is the message for the user.
struct ApiErrorResponse {
  std::optional<std::string> error;

  bool operator==(const ApiErrorResponse&) const = default;

  static constexpr auto json_record() {
    namespace j = base::json;
    return j::record<ApiErrorResponse>("ApiErrorResponse",
                                       j::field("error", &ApiErrorResponse::error))
        .array_min(1);
  }
};

}  // namespace halvolauncher::core::auth
