#include "core/auth/calls.h"

#include "base/encoding.h"
#include "base/text.h"
#include "core/community/bounds.h"

namespace halvolauncher::core::auth {

namespace {

using Json = nlohmann::json;

Json text_or_null(std::optional<std::string_view> v) {
  return v ? Json(std::string(*v)) : Json(nullptr);
}

// The charset parameter of a content-type value, lower-cased; empty when none is named.
std::string charset_of(std::string_view content_type) {
  std::string lower = base::text::to_ascii_lower(content_type);
  auto pos = lower.find("charset=");
  if (pos == std::string::npos) return {};
  std::string_view value = std::string_view(lower).substr(pos + 8);
  value = value.substr(0, value.find(';'));
  value = base::text::trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// The body as text in the charset its content-type names (UTF-8 when none or an unknown one);
// bytes that do not decode become U+FFFD.
std::string decode_body_text(std::string_view body, std::string_view content_type) {
  std::string charset = charset_of(content_type);
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "l1" || charset == "us-ascii" ||
      charset == "ascii") {
    std::string out;
    for (unsigned char c : body) base::text::append_utf8(out, c);
    return out;
  }
  return base::text::decode_utf8_lossy(body);
}

base::Status ok_or_401(const base::Result<http::Response>& sent, const CallTexts& t) {
  if (!sent) return std::unexpected(sent.error());
  if (sent->success() || sent->status == 401) return {};
  return base::fail(t.fallback(sent->status));
}

}  // namespace

base::Result<AuthResponse> login(const AuthClient& client, std::string_view login,
                                 std::string_view password) {
  Call call{"POST", "/api/auth/login", std::nullopt,
            Json{{"login", std::string(login)}, {"password", std::string(password)}}, std::nullopt};
  auto sent = client.send(call, texts::login.connection);
  if (!sent) return std::unexpected(sent.error());
  return read_answer<AuthResponse>(*sent, texts::login);
}

base::Result<AuthResponse> register_account(const AuthClient& client, std::string_view username,
                                            std::string_view email, std::string_view password,
                                            std::optional<std::string_view> invite_code) {
  Json body{{"username", std::string(username)},
            {"email", std::string(email)},
            {"password", std::string(password)}};
  if (invite_code) {
    std::string_view code = base::text::trim(*invite_code);
    if (!code.empty()) body["invite_code"] = std::string(code);
  }
  Call call{"POST", "/api/auth/register", std::nullopt, std::move(body), std::nullopt};
  auto sent = client.send(call, texts::register_account.connection);
  if (!sent) return std::unexpected(sent.error());
  return read_answer<AuthResponse>(*sent, texts::register_account);
}

base::Result<AuthUserInfo> fetch_me(const AuthClient& client, std::string_view token) {
  Call call{"GET", "/api/users/me", std::string(token), std::nullopt, std::nullopt};
  auto sent = client.send(call, texts::fetch_me.connection);
  if (!sent) return std::unexpected(sent.error());
  if (!sent->success()) return std::unexpected(refusal(*sent, texts::fetch_me));
  if (!sent->body)
    return base::fail(std::string(texts::fetch_me.invalid_answer), sent->body.error());
  std::string body = decode_body_text(*sent->body, sent->headers.get("content-type").value_or(""));
  if (auto wrapped = base::json::read<MeWrapper>(body)) return std::move(wrapped->user);
  if (auto bare = base::json::read<AuthUserInfo>(body)) return std::move(*bare);
  return base::fail(std::string(texts::kMeCorrupt));
}

base::Result<community::FullProfileData> fetch_profile(const AuthClient& client,
                                                       std::optional<std::string_view> token,
                                                       std::string_view user_id) {
  auto segment = base::encoding::id_segment(user_id);
  if (!segment) return base::fail(std::string(texts::fetch_profile.connection), segment.error());
  Call call{"GET",
            "/api/users/profile" + *segment,
            token ? std::optional<std::string>(std::string(*token)) : std::nullopt,
            std::nullopt,
            std::nullopt,
            kProfileMaxBytes};
  call.list_bounds = kProfileBounds;
  auto sent = client.send(call, texts::fetch_profile.connection);
  if (!sent) return std::unexpected(sent.error());
  auto answer = read_answer<community::FullProfileData>(*sent, texts::fetch_profile);
  if (answer) community::bound_texts(*answer);
  return answer;
}

base::Result<community::FullProfileComment> post_profile_comment(const AuthClient& client,
                                                                 std::string_view token,
                                                                 std::string_view user_id,
                                                                 std::string_view content) {
  auto segment = base::encoding::id_segment(user_id);
  if (!segment) return base::fail(std::string(texts::post_comment.connection), segment.error());
  Call call{"POST", "/api/users" + *segment + "/comments", std::string(token),
            Json{{"content", std::string(content)}}, std::nullopt};
  auto sent = client.send(call, texts::post_comment.connection);
  if (!sent) return std::unexpected(sent.error());
  auto answer = read_answer<community::FullProfileComment>(*sent, texts::post_comment);
  if (answer) community::bound_texts(*answer);
  return answer;
}

base::Status delete_profile_comment(const AuthClient& client, std::string_view token,
                                    std::string_view comment_id) {
  auto segment = base::encoding::id_segment(comment_id);
  if (!segment) return base::fail(std::string(texts::delete_comment.connection), segment.error());
  Call call{"DELETE", "/api/users/comments" + *segment, std::string(token), std::nullopt,
            std::nullopt};
  auto sent = client.send(call, texts::delete_comment.connection);
  if (!sent) return std::unexpected(sent.error());
  return read_empty_answer(*sent, texts::delete_comment);
}

base::Result<community::FullProfileData> save_profile(const AuthClient& client,
                                                      std::string_view token,
                                                      std::optional<std::string_view> display_name,
                                                      std::optional<std::string_view> bio,
                                                      std::optional<std::string_view> country,
                                                      std::optional<std::string_view> avatar_url) {
  Json body{{"display_name", text_or_null(display_name)},
            {"bio", text_or_null(bio)},
            {"country", text_or_null(country)},
            {"avatar_url", text_or_null(avatar_url)}};
  Call call{"PUT",           "/api/users/profile", std::string(token),
            std::move(body), std::nullopt,         kProfileMaxBytes};
  call.list_bounds = kProfileBounds;
  auto sent = client.send(call, texts::save_profile.connection);
  if (!sent) return std::unexpected(sent.error());
  auto answer = read_answer<community::FullProfileData>(*sent, texts::save_profile);
  if (answer) community::bound_texts(*answer);
  return answer;
}

base::Status logout_remote(const AuthClient& client, std::string_view token) {
  Call call{"POST", "/api/auth/logout", std::string(token), std::nullopt, std::nullopt};
  return ok_or_401(client.send(call, texts::logout.connection), texts::logout);
}

base::Status logout_all_remote(const AuthClient& client, std::string_view token) {
  Call call{"POST", "/api/auth/logout-all", std::string(token), std::nullopt, std::nullopt};
  return ok_or_401(client.send(call, texts::logout_all.connection), texts::logout_all);
}

base::Result<std::string> request_sso_code(const AuthClient& client, std::string_view token,
                                           std::string_view target_origin) {
  Call call{"POST", "/api/auth/sso/code", std::string(token),
            Json{{"target_origin", std::string(target_origin)}}, std::nullopt};
  auto sent = client.send(call, texts::sso_code.connection);
  if (!sent) return std::unexpected(sent.error());
  if (!sent->success()) return base::fail(texts::sso_code.fallback(sent->status));
  if (!sent->body) return std::unexpected(sent->body.error());
  auto value = base::json::parse(*sent->body);
  if (!value) return std::unexpected(value.error());
  const base::json::Value* code = value->is_object() ? value->find("code") : nullptr;
  if (!code || !code->is_string()) return base::fail(std::string(texts::sso_code.invalid_answer));
  return code->as_string();
}

SessionCheck check_session(const AuthClient& client, const std::string& token) {
  Call call{"GET", "/api/users/me", token, std::nullopt, std::nullopt};
  // The check's caller handles a refusal itself.
  call.reports_refusal = false;
  auto sent = client.send(call, texts::fetch_me.connection);
  if (!sent)
    return {SessionVerdict::unknown, std::nullopt, sent.error().chain(), sent.error().message()};
  if (sent->status == 401 || sent->status == 403)
    return {SessionVerdict::refused, std::nullopt, http::status_text(sent->status),
            refusal(*sent, texts::fetch_me).message()};
  if (!sent->success())
    return {SessionVerdict::unknown, std::nullopt, http::status_text(sent->status),
            refusal(*sent, texts::fetch_me).message()};
  if (!sent->body)
    return {SessionVerdict::unknown, std::nullopt, sent->body.error().chain(),
            std::string(texts::fetch_me.invalid_answer)};
  const std::string body = base::text::decode_utf8_lossy(*sent->body);
  if (auto wrapped = base::json::read<MeWrapper>(body))
    return {SessionVerdict::valid, std::move(wrapped->user), {}, {}};
  if (auto bare = base::json::read<AuthUserInfo>(body))
    return {SessionVerdict::valid, std::move(*bare), {}, {}};
  return {SessionVerdict::unknown, std::nullopt, std::string(texts::kMeCorrupt),
          std::string(texts::kMeCorrupt)};
}

base::Status submit_report(const AuthClient& client, std::string_view token,
                           std::string_view target_type, std::string_view target_id,
                           std::string_view reason) {
  Call call{
      "POST", "/api/reports", std::string(token),
      nlohmann::json{{"target_type", target_type}, {"target_id", target_id}, {"reason", reason}},
      std::nullopt};
  auto sent = client.send(call, texts::kReportNotSent);
  if (!sent) return base::fail(std::string(texts::kReportNotSent), sent.error());
  if (sent->success()) return {};
  if (sent->body)
    if (auto answer = base::json::read<ApiErrorResponse>(*sent->body);
        answer && answer->error && !answer->error->empty())
      return base::fail(*answer->error);
  return base::fail(std::string(texts::kReportRefused));
}

}  // namespace halvolauncher::core::auth
