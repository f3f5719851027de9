/*
 * Wraps the friends endpoints in two ways. Calls that change something build a request and pass it
 * to a shared helper, which sends it and reduces the answer to one text to show. The two list
 * calls send through the bounded reader instead, decode an array and cut each entry's texts. In
 * both, the client is told of the answer before its status is judged. Nothing is kept between
 * calls.
 */
#include "core/social/friends.h"

#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/social/bounds.h"

namespace halvolauncher::core::social::friends {

namespace {

// The list calls pass 0 as max_body_bytes and give their limits to send_bounded instead; the other
// calls keep the small cap for a one-message answer. The content type is set only when there is a
// body, so GET and DELETE go out without one.
http::Request make_request(std::string method, std::string path, std::string_view token,
                           std::optional<nlohmann::json> body = std::nullopt,
                           std::uint64_t max_body_bytes = kActionAnswerMaxBytes,
                           std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
  http::Request req;
  req.timeout = timeout;
  req.method = std::move(method);
  req.url = std::move(path);
  req.max_body_bytes = max_body_bytes;
  req.bearer(token);
  if (body) {
    req.headers.set("content-type", "application/json");
    // Keys in ascending order; text that is not UTF-8 is replaced rather than thrown over.
    req.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return req;
}

std::string http_failure(std::string_view prefix, int status) {
  return std::string(prefix) + " (HTTP " + http::status_text(status) + ")";
}

// Never fails: a body that is missing, over its cap or not the expected JSON gives a record with
// both fields unset, and callers then fall back to their own texts.
ApiMessageResponse read_message_body(const http::Response& response) {
  if (!response.body) return {};
  auto record = base::json::read<ApiMessageResponse>(*response.body);
  return record ? *record : ApiMessageResponse{};
}

// Only a request that got no answer yields connect_text. Once there is an answer, whatever its
// status, the text comes from read_action_response.
base::Result<std::string> action(const auth::AuthClient& client, std::string_view token,
                                 http::Request req, std::string_view connect_text,
                                 std::string_view default_text, std::string_view failure_prefix) {
  auto response = client.http.send(std::move(req));
  if (!response) return base::fail(std::string(connect_text), response.error());
  client.report_refusal(*response, token);
  return read_action_response(*response, default_text, failure_prefix);
}

// `base` must come without a trailing slash, since the encoded segment is appended directly. A
// refused id carries the caller's connect text, so it reads like a failed connection, with the
// real cause chained behind.
base::Result<std::string> id_path(std::string_view base, std::string_view id,
                                  std::string_view connect_text) {
  auto segment = base::encoding::id_segment(id);
  if (!segment) return base::fail(std::string(connect_text), segment.error());
  return std::string(base) + *segment;
}

}  // namespace

// The status alone decides between success and failure. A 200 with an unreadable body still
// succeeds with default_text, and an `error` field in it is ignored. A 409 with {"error": "x"}
// fails with "x", while a 500 with an HTML page fails with the prefix and the status.
base::Result<std::string> read_action_response(const http::Response& response,
                                               std::string_view default_text,
                                               std::string_view failure_prefix) {
  const ApiMessageResponse body = read_message_body(response);
  if (response.success()) return body.message ? *body.message : std::string(default_text);
  if (body.error) return base::fail(*body.error);
  return base::fail(http_failure(failure_prefix, response.status));
}

base::Result<std::vector<FriendEntry>> fetch_friends(
    const auth::AuthClient& client, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout) {
  auto response = http::send_bounded(
      client.http, make_request("GET", "/api/friends", token, std::nullopt, 0, timeout),
      kFriendsListBounds);
  if (!response) return base::fail(std::string(kListConnectText), response.error());
  client.report_refusal(*response, token);
  // Checked before the body, so a refused request is reported by the server's own error or its
  // status and not as an invalid list.
  if (!response->success()) {
    const ApiMessageResponse body = read_message_body(*response);
    if (body.error) return base::fail(*body.error);
    return base::fail(http_failure(kListFailedPrefix, response->status));
  }
  // A successful status can still come without a usable body. The over-cap case gets its own text
  // because it tells the user about the friend limit, not about a broken answer.
  if (!response->body)
    return base::fail(std::string(response->body_over_cap ? kListTooLargeText : kListInvalidText),
                      response->body.error());
  auto list = base::json::read<std::vector<FriendEntry>>(*response->body);
  if (!list) return base::fail(std::string(kListInvalidText), list.error());
  // The texts are cut to their record's bounds (core/social/bounds.h) as they are read.
  for (auto& e : *list) bound_texts(e);
  return list;
}

// The target travels in the JSON body, so the "#" of a friend code needs no encoding; in a URL it
// would start the fragment. It is not checked for being empty here.
base::Result<std::string> send_request(const auth::AuthClient& client, std::string_view token,
                                       std::string_view target,
                                       std::optional<std::chrono::milliseconds> timeout) {
  return action(client, token,
                make_request("POST", "/api/friends/request", token,
                             nlohmann::json{{"target", target}}, kActionAnswerMaxBytes, timeout),
                kRequestConnectText, kRequestSentText, kRequestFailedPrefix);
}

// The parameter is called action_name because `action` would hide the helper called below. Its
// value is passed on unchecked.
base::Result<std::string> respond_request(const auth::AuthClient& client, std::string_view token,
                                          std::string_view friendship_id,
                                          std::string_view action_name,
                                          std::optional<std::chrono::milliseconds> timeout) {
  // The id goes into the body, so no path building would refuse an empty one; this check does.
  // id_segment is called only for its error, which is valid to read because it refuses an empty
  // id. Keep the two conditions in step.
  if (friendship_id.empty())
    return base::fail(std::string(kRespondConnectText),
                      base::encoding::id_segment(friendship_id).error());
  return action(
      client, token,
      make_request("POST", "/api/friends/respond", token,
                   nlohmann::json{{"friendship_id", friendship_id}, {"action", action_name}},
                   kActionAnswerMaxBytes, timeout),
      kRespondConnectText, kRespondSentText, kRespondFailedPrefix);
}

base::Result<std::string> remove_friend(const auth::AuthClient& client, std::string_view token,
                                        std::string_view id,
                                        std::optional<std::chrono::milliseconds> timeout) {
  auto path = id_path("/api/friends", id, kRemoveConnectText);
  if (!path) return base::fail(path.error());
  return action(client, token,
                make_request("DELETE", *path, token, std::nullopt, kActionAnswerMaxBytes, timeout),
                kRemoveConnectText, kRemovedText, kRemoveFailedPrefix);
}

// The two directions use different routes: blocking posts the id in a JSON body, unblocking
// deletes a path that ends in the id. Each therefore refuses an empty id in its own way, and each
// has its own texts.
base::Result<std::string> set_blocked(const auth::AuthClient& client, std::string_view token,
                                      std::string_view user_id, bool unblock,
                                      std::optional<std::chrono::milliseconds> timeout) {
  if (!unblock) {
    if (user_id.empty())
      return base::fail(std::string(kBlockConnectText),
                        base::encoding::id_segment(user_id).error());
    return action(client, token,
                  make_request("POST", "/api/friends/block", token,
                               nlohmann::json{{"target", user_id}}, kActionAnswerMaxBytes, timeout),
                  kBlockConnectText, kBlockedText, kBlockFailedPrefix);
  }
  auto path = id_path("/api/friends/block", user_id, kUnblockConnectText);
  if (!path) return base::fail(path.error());
  return action(client, token,
                make_request("DELETE", *path, token, std::nullopt, kActionAnswerMaxBytes, timeout),
                kUnblockConnectText, kUnblockedText, kUnblockFailedPrefix);
}

// A caller cannot tell a failed call from a user who has blocked nobody, so an empty result is no
// proof that the block list is empty.
std::vector<BlockedUser> fetch_blocked_users(const auth::AuthClient& client, std::string_view token,
                                             std::optional<std::chrono::milliseconds> timeout) {
  auto response = http::send_bounded(
      client.http, make_request("GET", "/api/friends/blocked", token, std::nullopt, 0, timeout),
      kBlockedListBounds);
  if (!response) return {};
  // The failure is hidden from the caller but still reaches the client, as in the other calls.
  client.report_refusal(*response, token);
  if (!response->success() || !response->body) return {};
  auto list = base::json::read<std::vector<BlockedUser>>(*response->body);
  if (!list) return {};
  for (auto& b : *list) bound_texts(b);
  // The function returns the plain vector, not the Result around it, so without the move the whole
  // list would be copied.
  return std::move(*list);
}

}  // namespace halvolauncher::core::social::friends
