/*
 * Each public function fills in one request and passes it to a shared template, which adds the
 * token, sends it, checks the status, decodes the JSON and cuts the texts. The functions that take
 * a user id build the path first and return before sending if that fails. The record type given to
 * the template selects both the decoding and the cutting. No state is kept between calls.
 */
#include "core/social/chat.h"

#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "base/header_value.h"
#include "core/social/bounds.h"

namespace halvolauncher::core::social::chat {

namespace {

// One call: the request, then the status check with the failure prefix and the body text.
void bound_answer(ChatMessageDto& m) { bound_texts(m); }
void bound_answer(std::vector<ChatMessageDto>& list) {
  for (auto& m : list) bound_texts(m);
}
// Cuts the sender id to the same bound as the friend list's user_id, so that a count still matches
// its friend after both were cut.
void bound_answer(std::vector<UnreadChatCountDto>& list) {
  for (auto& c : list) base::text_bounds::cut_in_place(c.sender_id, base::text_bounds::kKey);
}

// T picks the bound_answer overload. The overloads must be declared above this template: they sit
// in an unnamed namespace, which argument-dependent lookup at instantiation does not search.
template <class T>
base::Result<T> call(const auth::AuthClient& client, std::string_view token, http::Request req,
                     std::string_view connect_text, std::string_view failed_prefix) {
  // A token that cannot form the header ends the call here with that error's own text, before
  // anything is sent.
  auto authorization = base::header_value::bearer(token);
  if (!authorization) return base::fail(authorization.error());
  req.headers.set("authorization", std::move(*authorization));
  auto response = client.http.send(std::move(req));
  if (!response) return base::fail(std::string(connect_text), response.error());
  // Stands before the status check so that the client also sees refused answers, along with the
  // token they were sent with.
  client.report_refusal(*response, token);
  // The server's body is appended as it came; if it could not be read, the text is the prefix
  // alone.
  if (!response->success())
    return base::fail(std::string(failed_prefix) +
                      (response->body ? *response->body : std::string()));
  if (!response->body) return base::fail(std::string(kDecodeText), response->body.error());
  auto value = base::json::read<T>(*response->body);
  if (!value) return base::fail(std::string(kDecodeText), value.error());
  // The texts are cut to their records' bounds (core/social/bounds.h) as they are read.
  bound_answer(*value);
  return value;
}

// The id is appended without a separator here, so the segment has to bring its own slash.
base::Result<std::string> chat_path(std::string_view user_id, std::string_view connect_text) {
  auto segment = base::encoding::id_segment(user_id);
  if (!segment) return base::fail(std::string(connect_text), segment.error());
  return "/api/chat" + *segment;
}

}  // namespace

base::Result<std::vector<ChatMessageDto>> load_history(
    const auth::AuthClient& client, std::string_view token, std::string_view user_id,
    std::optional<std::chrono::milliseconds> timeout) {
  auto path = chat_path(user_id, kLoadConnectText);
  if (!path) return base::fail(path.error());
  http::Request req;
  req.timeout = timeout;
  req.url = *path;
  req.max_body_bytes = kHistoryMaxBytes;
  return call<std::vector<ChatMessageDto>>(client, token, std::move(req), kLoadConnectText,
                                           kLoadFailedPrefix);
}

base::Result<ChatMessageDto> send_message(const auth::AuthClient& client, std::string_view token,
                                          std::string_view user_id, std::string_view content,
                                          std::optional<std::chrono::milliseconds> timeout) {
  auto path = chat_path(user_id, kSendConnectText);
  if (!path) return base::fail(path.error());
  http::Request req;
  req.timeout = timeout;
  req.method = "POST";
  req.url = *path;
  req.max_body_bytes = kMessageMaxBytes;
  req.headers.set("content-type", "application/json");
  // With the replace handler, content that is not valid UTF-8 is sent with replacement characters;
  // the default handler would throw out of this function.
  req.body = nlohmann::json{{"content", content}}.dump(-1, ' ', false,
                                                       nlohmann::json::error_handler_t::replace);
  return call<ChatMessageDto>(client, token, std::move(req), kSendConnectText, kSendFailedPrefix);
}

base::Result<std::vector<UnreadChatCountDto>> load_unread_counts(
    const auth::AuthClient& client, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout) {
  http::Request req;
  req.timeout = timeout;
  req.url = "/api/chat/unread";
  req.max_body_bytes = kUnreadMaxBytes;
  return call<std::vector<UnreadChatCountDto>>(client, token, std::move(req), kLoadConnectText,
                                               kLoadFailedPrefix);
}

}  // namespace halvolauncher::core::social::chat
