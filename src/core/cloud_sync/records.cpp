/*
 * Builds and sends the cloud-save calls and turns their answers into records or errors. A
 * CloudClient fixes the base URL, token and HTTP client once; url and post_action form each
 * request from them, while fetch_status sends its own GET through the same client. Transport
 * errors, refused statuses and unreadable bodies all come back as error results. The codec at the
 * end lets the JSON records carry instants as text.
 */
#include "core/cloud_sync/records.h"

#include <cstdio>

#include "base/encoding.h"
#include "base/text.h"
#include "core/auth/client.h"

namespace halvolauncher::core::cloud_sync {

UtcTime UtcTime::from(std::chrono::system_clock::time_point t) {
  auto ts = base::text::Timestamp::from(t);
  return UtcTime{ts.unix_seconds, ts.nanoseconds};
}

std::string format_utc(const UtcTime& t) {
  auto c = base::text::civil_from_unix(t.unix_seconds);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  std::string out = buf;
  // Nine digits are printed first so that leading zeros count, then trailing zeros go: 500000000
  // gives ".5" and 120 gives ".00000012". The zero test also ends the trimming loop, since some
  // digit is then not "0".
  if (t.nanoseconds != 0) {
    std::snprintf(buf, sizeof buf, ".%09u", t.nanoseconds);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  return out + "Z";
}

// An upper bound, not an estimate: one key of 10 bytes gives 65536 + 60 + 8 + 4096 = 69700 bytes,
// and no keys give 65536.
std::uint64_t urls_max_bytes(const std::vector<std::string>& keys) {
  // A key escaped at its longest ("\\u0001" for each byte), its quotes, colon and comma.
  std::uint64_t total = 64 << 10;
  for (const auto& key : keys) total += 6 * key.size() + 8 + kMaxSignedUrlBytes;
  return total;
}

static std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

// Overwrites the caller's time-out and sets the loopback option when the base URL's host is a
// loopback one. A loopback option already set by the caller stays set.
static http::Client make_client(const std::string& base, http::ClientOptions options) {
  options.total_timeout = kRequestTimeout;
  auto sep = base.find("://");
  if (sep != std::string::npos) {
    std::string_view rest = std::string_view(base).substr(sep + 3);
    // Without any of these characters find_first_of gives npos, and substr keeps the whole rest.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // A bracketed IPv6 host holds colons itself, so it is cut after "]" and not at the first ":".
    // Any other host loses its port: "host:8080" becomes "host".
    if (!rest.empty() && rest.front() == '[')
      rest = rest.substr(0, rest.find(']') + 1);
    else
      rest = rest.substr(0, rest.find(':'));
    options.loopback = options.loopback || http::is_loopback_host(rest);
  }
  return http::Client(std::move(options));
}

// http_ is built from base_url_, so base_url_ must stay declared before it in the class: members
// are initialised in declaration order.
CloudClient::CloudClient(std::string_view base_url, std::string token, http::ClientOptions options)
    : base_url_(without_trailing_slashes(base_url)),
      token_(std::move(token)),
      http_(make_client(base_url_, std::move(options))) {}

base::Result<std::string> CloudClient::url(std::string_view game_id,
                                           std::string_view action) const {
  // The game id goes in as one path segment: a plain id is unchanged, anything that could
  // change the path ("/", "?") is percent-encoded, and an empty id, "." or ".." is refused.
  auto segment = base::encoding::id_segment(game_id);
  if (!segment) return std::unexpected(segment.error());
  std::string out = base_url_ + "/api/cloud" + *segment;
  if (!action.empty()) out += "/" + std::string(action);
  return out;
}

base::Result<http::Response> CloudClient::post_action(std::string_view game_id,
                                                      std::string_view action,
                                                      std::string json_body,
                                                      std::uint64_t max_body_bytes) const {
  http::Request request;
  request.method = "POST";
  request.max_body_bytes = max_body_bytes;
  // A refused game id ends the call here, before anything is sent.
  auto address = url(game_id, action);
  if (!address) return std::unexpected(address.error());
  request.url = std::move(*address);
  request.bearer(token_);
  request.headers.set("content-type", "application/json");
  request.body = std::move(json_body);
  return http_.send(std::move(request));
}

// The body is itself a result and may have failed to arrive; then, as with a body that is not JSON
// or has no text under "error", the status line is the message.
base::Error status_error(const http::Response& response) {
  if (response.body) {
    auto value = base::json::parse(*response.body);
    if (value && value->is_object()) {
      const base::json::Value* error = value->find("error");
      if (error != nullptr && error->is_string()) return base::Error(error->as_string());
    }
  }
  return base::Error("HTTP " + http::status_text(response.status));
}

// Three outcomes: an error, an empty optional for 404, or the status. Callers must check both
// layers before they use the value.
base::Result<std::optional<CloudStatus>> fetch_status(const CloudClient& client,
                                                      std::string_view game_id) {
  http::Request request;
  auto address = client.url(game_id);
  if (!address) return std::unexpected(address.error());
  request.url = std::move(*address);
  request.bearer(client.token());
  request.max_body_bytes = kStatusMaxBytes;
  auto response = client.http().send(std::move(request));
  if (!response) return std::unexpected(std::move(response.error()));
  // Tested before success(), which would otherwise turn the 404 into an error.
  if (response->status == 404) return std::optional<CloudStatus>();
  if (!response->success()) return std::unexpected(status_error(*response));
  if (!response->body) return std::unexpected(std::move(response->body.error()));
  auto status = base::json::read<CloudStatus>(*response->body);
  if (!status) return std::unexpected(std::move(status.error()));
  return std::optional<CloudStatus>(std::move(*status));
}

}  // namespace halvolauncher::core::cloud_sync

namespace halvolauncher::base::json {

// Text that is not a date fails with the parser's own reason. The offset is not stored, so writing
// the value back gives the "Z" form.
bool Codec<core::cloud_sync::UtcTime>::read(Value& v, core::cloud_sync::UtcTime& out,
                                            Context& ctx) {
  if (!v.is_string()) return ctx.type_error(v, expected());
  auto ts = text::parse_rfc3339(v.as_string());
  if (!ts) return ctx.fail("invalid value: " + ts.error().chain() + ", expected " + expected());
  out = core::cloud_sync::UtcTime{ts->unix_seconds, ts->nanoseconds};
  return true;
}

bool Codec<core::cloud_sync::UtcTime>::write(Writer& w, const core::cloud_sync::UtcTime& t) {
  return w.string(core::cloud_sync::format_utc(t));
}

}  // namespace halvolauncher::base::json
