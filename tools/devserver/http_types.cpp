/*
 * Supplies the helpers that route handlers use to read a Request and build a Response. Malformed
 * input comes back as nullopt, an empty string or unchanged text instead of an exception, so
 * handlers can choose their own error answer. The functions share no mutable state and take no
 * lock.
 */
#include "http_types.h"

namespace devserver {

std::optional<std::string> Request::header(std::string_view name) const {
  std::string lower = ascii_lower(name);
  // Only the argument is lowered here, so a match relies on the stored names being lower case
  // already; the first of several equal headers wins.
  for (const auto& [k, v] : headers)
    if (k == lower) return v;
  return std::nullopt;
}

std::optional<std::string> Request::bearer() const {
  auto value = header("authorization");
  // The scheme is matched case-sensitively with its one space, and "Bearer " with nothing after it
  // yields an empty token, not nullopt.
  if (!value || value->rfind("Bearer ", 0) != 0) return std::nullopt;
  return value->substr(7);
}

const std::string& Request::param(const std::string& name) const {
  // Static, so that the reference returned for an absent parameter stays valid after the call.
  static const std::string empty;
  auto it = params.find(name);
  return it == params.end() ? empty : it->second;
}

Response json_response(int status, const json& body) {
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw from dump.
  return Response{
      status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

Response error_response(int status, std::string_view message) {
  return json_response(status, json{{"error", message}});
}

Response empty_response(int status) { return Response{status, "", "", {}}; }

std::optional<json> json_object_body(const Request& req) {
  // A parse failure gives a discarded value, which is not an object, so the next check covers both
  // bad JSON and other JSON types.
  json value = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

std::optional<std::string> string_member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters: "%41" becomes "A", while "%4" or "%zz" is copied
    // through literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace devserver
