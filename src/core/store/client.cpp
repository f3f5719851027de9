/*
 * Store requests sent through a caller-supplied auth::AuthClient, plus the formatting of a review
 * summary. Each fetch follows the same path: build the call, return a transport failure, turn a
 * non-success status into an error, check that the body arrived, and only then parse it. That
 * order matters because response and body are separate results, and neither may be dereferenced
 * before it has been tested. No state is kept between calls, so the functions can be used in any
 * order; review_label works on the value fetch_reviews returns.
 */
#include "core/store/client.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "base/encoding.h"
#include "core/http.h"
#include "platform/memory.h"

namespace halvolauncher::core::store {
namespace {

// A transfer that ended before a status: the sentence over the client's failure.
base::Result<http::Response> get(const auth::AuthClient& client, std::string path,
                                 std::string_view connection, std::uint64_t max_body_bytes) {
  // Only the path and the size cap are set, so the call carries no token; the wishlist functions
  // build their own call because they need one.
  auth::Call call;
  call.path = std::move(path);
  call.max_body_bytes = max_body_bytes;
  return client.send(call, connection);
}

// Reads a member as a signed 64-bit integer, giving none for an absent member or any other JSON
// type, so callers treat "missing" and "wrong type" alike.
std::optional<std::int64_t> integer_member(const base::json::Value& object, std::string_view key) {
  const base::json::Value* v = object.find(key);
  if (v == nullptr) return std::nullopt;
  if (v->type() == base::json::Value::Type::integer) return v->as_integer();
  // An unsigned value converts only when it fits: 9223372036854775807 is returned,
  // 9223372036854775808 gives none instead of wrapping to a negative number.
  if (v->type() == base::json::Value::Type::unsigned_integer &&
      v->as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v->as_unsigned());
  return std::nullopt;
}

base::Result<std::vector<StoreGame>> fetch_and_read_catalog(const auth::AuthClient& client) {
  auto response = get(client, "/api/store/catalog", kCatalogConnectionText, kCatalogMaxBytes);
  if (!response) return std::unexpected(response.error());
  // The status is tested before the body, so a 503 with an unreadable body is reported as HTTP 503
  // and not as an invalid answer.
  if (!response->success())
    return base::fail("Erro ao carregar catálogo da loja: HTTP " +
                      http::status_text(response->status));
  if (!response->body) return base::fail(std::string(kCatalogInvalidText), response->body.error());
  auto catalog = read_catalog(*response->body);
  if (!catalog) return base::fail(std::string(kCatalogInvalidText), catalog.error());
  return catalog;
}

}  // namespace

// The work sits in a helper so that the response and everything local to the parsing are destroyed
// when it returns. Merged into this function, they would still be alive when free memory is handed
// back.
base::Result<std::vector<StoreGame>> fetch_catalog(const auth::AuthClient& client) {
  auto catalog = fetch_and_read_catalog(client);
  // The answer's text and its parsed tree freed many small blocks: they go back to the system.
  platform::memory::return_free_memory();
  return catalog;
}

base::Result<StoreGame> fetch_game_details(const auth::AuthClient& client,
                                           std::string_view game_id) {
  // The segment brings its own leading slash, which is why the path before it ends without one. An
  // id that cannot be encoded returns here, before any request is sent.
  auto segment = base::encoding::id_segment(game_id);
  if (!segment) return std::unexpected(segment.error());
  auto response = get(client, "/api/store/game" + *segment,
                      "Não foi possível carregar detalhes do jogo", kGameDetailsMaxBytes);
  if (!response) return std::unexpected(response.error());
  if (!response->success())
    return base::fail("Erro ao obter detalhes do jogo: HTTP " +
                      http::status_text(response->status));
  if (!response->body) return base::fail("Resposta inválida do jogo", response->body.error());
  auto game = read_game(*response->body);
  if (!game) return base::fail("Resposta inválida do jogo", game.error());
  return game;
}

// Success is decided by the status alone, and its body is not looked at. Failures are tried from
// the most specific text to the most general.
base::Status set_wishlisted(const auth::AuthClient& client, std::string_view token,
                            std::string_view game_id, bool add) {
  auto segment = base::encoding::id_segment(game_id);
  if (!segment) return std::unexpected(segment.error());
  auth::Call call;
  call.method = add ? "PUT" : "DELETE";
  call.path = "/api/users/me/wishlist" + *segment;
  call.token = std::string(token);
  auto response = client.send(call, kWishlistFailureText);
  if (!response) {
    // The HTTP client's own description of the failure is the text shown.
    const auto& causes = response.error().causes();
    // With no cause recorded the error goes back whole; otherwise the first cause becomes the
    // message and the general wishlist sentence is dropped.
    if (causes.empty()) return std::unexpected(response.error());
    return base::fail(causes.front());
  }
  if (response->success()) return {};
  // A refusal's own text is used only if the body arrived, parses as an object and has a string
  // "error". A 409 with {"error":"x"} gives "x"; a 502 with an HTML page falls through to the
  // general sentence with the status as its cause.
  if (response->body) {
    auto body = base::json::parse(*response->body);
    if (body && body->is_object()) {
      const base::json::Value* error = body->find("error");
      if (error != nullptr && error->is_string()) return base::fail(error->as_string());
    }
  }
  return base::fail(std::string(kWishlistFailureText), http::status_text(response->status));
}

base::Result<std::vector<std::string>> fetch_wishlist(const auth::AuthClient& client,
                                                      std::string_view token) {
  auth::Call call;
  call.path = "/api/users/me/wishlist";
  call.token = std::string(token);
  call.max_body_bytes = kWishlistMaxBytes;
  auto response = client.send(call, kWishlistFailureText);
  if (!response) return std::unexpected(response.error());
  if (!response->success()) return base::fail(http::status_text(response->status));
  if (!response->body) return std::unexpected(response->body.error());
  auto entries = base::json::read<std::vector<W>>(*response->body);
  if (!entries) return std::unexpected(entries.error());
  std::vector<std::string> ids;
  ids.reserve(entries->size());
  // The ids are moved out of the parsed entries, which are not used again; repeated ids are kept.
  for (auto& w : *entries) ids.push_back(std::move(w.game_id));
  return ids;
}

base::Result<base::json::Value> fetch_reviews(const auth::AuthClient& client,
                                              std::string_view game_id) {
  auto segment = base::encoding::id_segment(game_id);
  if (!segment) return std::unexpected(segment.error());
  auto response = get(client, "/api/store/game" + *segment + "/reviews", "", kReviewsMaxBytes);
  if (!response) return std::unexpected(response.error());
  if (!response->success()) return base::fail(http::status_text(response->status));
  if (!response->body) return std::unexpected(response->body.error());
  return base::json::parse(*response->body);
}

// Tolerates any JSON shape: a non-object answer, or a summary that is missing or not an object,
// ends in the empty string.
std::string review_label(const base::json::Value& answer) {
  // An empty object stands in for a missing summary, so the lookups below need no null checks. It
  // is static because summary keeps a pointer to it.
  static const base::json::Value kAbsent = base::json::Value::object();
  const base::json::Value* summary = answer.is_object() ? answer.find("summary") : nullptr;
  if (summary == nullptr || !summary->is_object()) summary = &kAbsent;
  const base::json::Value* label = summary->find("label");
  const auto percent = integer_member(*summary, "percent");
  // Both a string label and an integer percent are required, while a missing count shows as 0.
  // Label "Boas", percent 87 and counted 120 give "Boas (87% de 120 avaliações)"; without the
  // percent, the total decides.
  if (label != nullptr && label->is_string() && percent) {
    return label->as_string() + " (" + std::to_string(*percent) + "% de " +
           std::to_string(integer_member(*summary, "counted").value_or(0)) + " avaliações)";
  }
  const auto total = integer_member(*summary, "total").value_or(0);
  if (total >= 1) return std::to_string(total) + " avaliação(ões)";
  return "";
}

}  // namespace halvolauncher::core::store
