#pragma once

// The plain request and answer values the areas work with; the transport (server.cpp) turns
// them into and out of HTTP/1.1 so that no area needs Beast.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace devserver {

using json = nlohmann::ordered_json;

struct Request {
  std::string method;  // upper case, as sent
  std::string target;  // path and query as sent
  std::string path;    // target without the query, still percent-encoded
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  // Route parameters ("{id}" segments), percent-decoded.
  std::map<std::string, std::string> params;

  std::optional<std::string> header(std::string_view name) const;
  // The token of an "Authorization: Bearer <token>" header.
  std::optional<std::string> bearer() const;
  const std::string& param(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

Response json_response(int status, const json& body);
// {"error": message} with the given status.
Response error_response(int status, std::string_view message);
Response empty_response(int status);

// The request body as a JSON object; nullopt when it is not one.
std::optional<json> json_object_body(const Request& req);
// A string member of a JSON object; nullopt when absent or not a string.
std::optional<std::string> string_member(const json& obj, const char* key);

std::string percent_decode(std::string_view text);
// Bytes written as hex digit pairs (either case); nullopt when the text is not that.
std::optional<std::string> hex_decode(std::string_view hex);
std::string ascii_lower(std::string_view text);

}  // namespace devserver
