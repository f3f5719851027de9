#include "core/inbox/client.h"

#include "core/inbox/bounds.h"

namespace halvolauncher::core::inbox {

namespace {

auth::Call call(std::string method, std::string path, std::string_view token, Timeout timeout,
                std::optional<http::ListBounds> list_bounds = std::nullopt) {
  auth::Call c;
  c.method = std::move(method);
  c.path = std::move(path);
  c.token = std::string(token);
  c.max_body_bytes = kAckMaxBytes;
  c.list_bounds = list_bounds;
  c.timeout = timeout;
  return c;
}

template <class T>
base::Result<T> answer(const auth::AuthClient& client, const auth::Call& c,
                       const auth::CallTexts& texts) {
  auto response = client.send(c, texts.connection);
  if (!response) return std::unexpected(std::move(response.error()));
  auto value = auth::read_answer<T>(*response, texts);
  // The pages' texts are cut to their records' bounds (core/inbox/bounds.h) as they are read.
  if constexpr (requires { bound_texts(*value); })
    if (value) bound_texts(*value);
  return value;
}

base::Status empty_answer(const auth::AuthClient& client, const auth::Call& c,
                          const auth::CallTexts& texts) {
  auto response = client.send(c, texts.connection);
  if (!response) return std::unexpected(std::move(response.error()));
  return auth::read_empty_answer(*response, texts);
}

}  // namespace

base::Result<Page<NotificationItem>> fetch_notifications(const auth::AuthClient& client,
                                                         std::string_view token, Timeout timeout) {
  return answer<Page<NotificationItem>>(
      client, call("GET", "/api/notifications", token, timeout, kPageBounds),
      texts::fetch_notifications);
}

base::Result<UnreadResponse> send_notifications_read(const auth::AuthClient& client,
                                                     std::string_view token, Timeout timeout) {
  auth::Call c = call("POST", "/api/notifications/read", token, timeout);
  c.body = nlohmann::json::object();
  return answer<UnreadResponse>(client, c, texts::read_notifications);
}

base::Status clear_notifications(const auth::AuthClient& client, std::string_view token,
                                 Timeout timeout) {
  return empty_answer(client, call("DELETE", "/api/notifications", token, timeout),
                      texts::clear_notifications);
}

base::Result<Page<AnnouncementItem>> fetch_announcements(const auth::AuthClient& client,
                                                         std::string_view token, Timeout timeout) {
  return answer<Page<AnnouncementItem>>(
      client, call("GET", "/api/announcements", token, timeout, kPageBounds),
      texts::fetch_announcements);
}

base::Status send_announcements_read(const auth::AuthClient& client, std::string_view token,
                                     Timeout timeout) {
  return empty_answer(client, call("POST", "/api/announcements/read", token, timeout),
                      texts::read_announcements);
}

}  // namespace halvolauncher::core::inbox
