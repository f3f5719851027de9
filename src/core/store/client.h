#pragma once

// The store's backend calls: the catalog and one game's details (no session), the wishlist
// (bearer) and the review summaries. Each call blocks its thread (blocking pool); errors carry
// the Portuguese sentence the store shows or drops, with the lower failure as cause.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/client.h"
#include "core/store/records.h"

namespace halvolauncher::core::store {

inline constexpr std::string_view kCatalogConnectionText =
    "Não foi possível conectar à loja Halvo Studios";
inline constexpr std::string_view kCatalogInvalidText = "Resposta inválida da loja";
inline constexpr std::string_view kWishlistFailureText = "Falha na lista de desejos";

// Answer caps. A catalog game is 1 to 5 KiB (16 MiB: some 3,000 games with long descriptions,
// 12,000 short ones); one game's details add its page (description blocks, requirements,
// languages); a wishlist entry is about 30 bytes; a reviews answer is its summary and a page of
// reviews.
inline constexpr std::uint64_t kCatalogMaxBytes = 16ull << 20;
inline constexpr std::uint64_t kGameDetailsMaxBytes = 4ull << 20;
inline constexpr std::uint64_t kWishlistMaxBytes = 1ull << 20;
inline constexpr std::uint64_t kReviewsMaxBytes = 1ull << 20;

// GET "/api/store/catalog" without Authorization.
base::Result<std::vector<StoreGame>> fetch_catalog(const auth::AuthClient& client);
// GET "/api/store/game/<id>" without Authorization; the id is one percent-encoded segment.
base::Result<StoreGame> fetch_game_details(const auth::AuthClient& client,
                                           std::string_view game_id);

// PUT (add) or DELETE (remove) "/api/users/me/wishlist/<id>" with the token. The error's
// message is the text to show: the refusal's "error" text, "Falha na lista de desejos", or the
// HTTP client's description of a transport failure.
base::Status set_wishlisted(const auth::AuthClient& client, std::string_view token,
                            std::string_view game_id, bool add);

// One entry of the wishlist answer.
struct W {
  std::string game_id;
  bool operator==(const W&) const = default;
  static constexpr auto json_record() {
    namespace j = base::json;
    return j::record<W>("W", j::field("game_id", &W::game_id)).array_min(1);
  }
};

// GET "/api/users/me/wishlist" with the token: the wishlisted ids in answer order.
base::Result<std::vector<std::string>> fetch_wishlist(const auth::AuthClient& client,
                                                      std::string_view token);
// GET "/api/store/game/<id>/reviews": the parsed answer (any JSON value).
base::Result<base::json::Value> fetch_reviews(const auth::AuthClient& client,
                                              std::string_view game_id);

// The review summary line of a reviews answer: "<label> (<percent>% de <counted> avaliações)",
// else "<total> avaliação(ões)" for a total of 1 or more, else "".
std::string review_label(const base::json::Value& answer);

}  // namespace halvolauncher::core::store
