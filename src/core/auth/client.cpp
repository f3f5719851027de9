#include "core/auth/client.h"

#include "base/text.h"

namespace halvolauncher::core::auth {

namespace {

// The host part of an absolute URL ("[::1]" keeps its brackets); empty when there is none.
std::string host_of(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return {};
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

std::string CallTexts::fallback(int status) const {
  return std::string(fallback_prefix) + http::status_text(status) + std::string(fallback_suffix);
}

static std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

static http::Client make_http(const std::string& base_url, const ClientSettings& settings) {
  http::ClientOptions options;
  options.base_url = base_url;
  options.total_timeout = settings.timeout;
  options.ca_file = settings.ca_file;
  // Redirects may stay on plain http only when the backend itself is on loopback.
  options.loopback = http::is_loopback_host(host_of(base_url));
  return http::Client(std::move(options));
}

AuthClient::AuthClient(std::string_view base_url, ClientSettings settings)
    : base_url_(without_trailing_slashes(base_url)),
      settings_(std::move(settings)),
      http(make_http(base_url_, settings_)) {}

AuthClient::AuthClient(std::string_view base_url, http::Client client)
    : base_url_(without_trailing_slashes(base_url)),
      settings_{client.options().total_timeout, client.options().ca_file, {}},
      http(std::move(client)) {}

base::Result<http::Response> AuthClient::send(const Call& call, std::string_view connection) const {
  const std::string sentence(connection);
  http::Request request;
  request.method = call.method;
  request.url = base_url_ + call.path;
  request.max_body_bytes = call.max_body_bytes;
  request.timeout = call.timeout;
  // The HTTP client refuses a token holding a control character and a bearer header over
  // plain http to anything but loopback; both fail here with the connection sentence.
  if (call.token) request.bearer(*call.token);
  if (call.body) {
    auto text = base::json::write_compact(*call.body);
    if (!text) return base::fail(sentence, text.error());
    request.body = std::move(*text);
    request.headers.set("content-type", "application/json");
  } else if (call.raw_body) {
    request.body = *call.raw_body;
    request.headers.set("content-type", "application/octet-stream");
  }
  auto response = call.list_bounds ? http::send_bounded(http, std::move(request), *call.list_bounds)
                                   : http.send(std::move(request));
  if (!response) return base::fail(sentence, response.error());
  if (call.token && call.reports_refusal) report_refusal(*response, *call.token);
  return response;
}

void AuthClient::report_refusal(const http::Response& response, std::string_view token) const {
  if (response.status == 401 && !token.empty() && settings_.on_refused_token)
    settings_.on_refused_token(std::string(token));
}

SharedClient::SharedClient(std::shared_ptr<const AuthClient> client) : client_(std::move(client)) {}

std::shared_ptr<const AuthClient> SharedClient::current() const {
  std::lock_guard lock(mutex_);
  return client_;
}

std::shared_ptr<const AuthClient> SharedClient::on(std::string_view api_url) {
  const std::string address = without_trailing_slashes(api_url);
  std::shared_ptr<const AuthClient> held;
  {
    std::lock_guard lock(mutex_);
    if (!configured_) configured_ = address;
    if (*configured_ == address && client_) return client_;
    held = client_;
  }
  // Built outside the lock; when another caller moved the client to this address meanwhile, its
  // client stays.
  auto rebuilt =
      std::make_shared<const AuthClient>(address, held ? held->settings() : ClientSettings{});
  std::lock_guard lock(mutex_);
  if (*configured_ == address && client_ != held) return client_;
  configured_ = address;
  client_ = std::move(rebuilt);
  return client_;
}

base::Error refusal(const http::Response& response, const CallTexts& texts) {
  if (response.body) {
    auto body = base::json::read<ApiErrorResponse>(*response.body);
    if (body && body->error) return base::Error(*body->error);
  }
  return base::Error(texts.fallback(response.status));
}

base::Status read_empty_answer(const http::Response& response, const CallTexts& texts) {
  if (!response.success()) return std::unexpected(refusal(response, texts));
  return {};
}

}  // namespace halvolauncher::core::auth
