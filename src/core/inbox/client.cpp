#include "core/inbox/client.h"

namespace halvolauncher::core::inbox {

namespace {

base::Result<http::Response> send_checked(const http::Client& client, std::string_view token,
                                          http::Request req, std::string_view connect_text,
                                          std::string_view action) {
  req.bearer(token);
  auto response = client.send(std::move(req));
  if (!response) return base::fail(std::string(connect_text), response.error());
  return read_api_response(std::move(*response), action);
}

template <class T>
base::Result<T> decode(const http::Response& response, std::string_view invalid_text) {
  if (!response.body) return base::fail(std::string(invalid_text), response.body.error());
  auto value = base::json::read<T>(*response.body);
  if (!value) return base::fail(std::string(invalid_text), value.error());
  return value;
}

http::Request request(std::string method, std::string path, Timeout timeout,
                      std::uint64_t max_body_bytes = kAckMaxBytes) {
  http::Request req;
  req.timeout = timeout;
  req.method = std::move(method);
  req.url = std::move(path);
  req.max_body_bytes = max_body_bytes;
  return req;
}

}  // namespace

base::Result<http::Response> read_api_response(http::Response response, std::string_view action) {
  if (response.success()) return response;
  if (response.body) {
    if (auto body = base::json::read<ApiError>(*response.body); body && body->error)
      return base::fail(*body->error);
  }
  return base::fail("Erro ao " + std::string(action) + " (HTTP " +
                    http::status_text(response.status) + ")");
}

base::Result<Page<NotificationItem>> fetch_notifications(const http::Client& client,
                                                         std::string_view token, Timeout timeout) {
  auto response =
      send_checked(client, token, request("GET", "/api/notifications", timeout, kPageMaxBytes),
                   kFetchNotificationsConnect, "carregar notificações");
  if (!response) return base::fail(response.error());
  return decode<Page<NotificationItem>>(*response, kFetchNotificationsInvalid);
}

base::Result<UnreadResponse> send_notifications_read(const http::Client& client,
                                                     std::string_view token, Timeout timeout) {
  http::Request req = request("POST", "/api/notifications/read", timeout);
  req.headers.set("content-type", "application/json");
  req.body = "{}";
  auto response = send_checked(client, token, std::move(req), kReadNotificationsConnect,
                               "atualizar notificações");
  if (!response) return base::fail(response.error());
  return decode<UnreadResponse>(*response, kDecodeText);
}

base::Status clear_notifications(const http::Client& client, std::string_view token,
                                 Timeout timeout) {
  auto response = send_checked(client, token, request("DELETE", "/api/notifications", timeout),
                               kClearNotificationsConnect, "limpar notificações");
  if (!response) return base::fail(response.error());
  return {};
}

base::Result<Page<AnnouncementItem>> fetch_announcements(const http::Client& client,
                                                         std::string_view token, Timeout timeout) {
  auto response =
      send_checked(client, token, request("GET", "/api/announcements", timeout, kPageMaxBytes),
                   kFetchAnnouncementsConnect, "carregar avisos");
  if (!response) return base::fail(response.error());
  return decode<Page<AnnouncementItem>>(*response, kFetchAnnouncementsInvalid);
}

base::Status send_announcements_read(const http::Client& client, std::string_view token,
                                     Timeout timeout) {
  auto response = send_checked(client, token, request("POST", "/api/announcements/read", timeout),
                               kReadAnnouncementsConnect, "atualizar avisos");
  if (!response) return base::fail(response.error());
  return {};
}

}  // namespace halvolauncher::core::inbox
