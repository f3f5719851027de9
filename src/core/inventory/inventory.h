#pragma once

// The signed-in user's inventory and the founder pack: the backend records, the two calls and
// the label tables of the inventory cards. Calls block their thread (blocking pool); nothing
// here logs or retries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/client.h"

namespace halvolauncher::core::inventory {

// Answer caps: an item is about 500 bytes (8 MiB: some 16,000 items); a claim answers a few.
inline constexpr std::uint64_t kInventoryMaxBytes = 8ull << 20;
inline constexpr std::uint64_t kClaimMaxBytes = 1ull << 20;

// One item the user owns.
struct InventoryItem {
  std::string id;
  std::string user_id;
  std::string item_def_id;  // kFounderBadge marks the founder pack
  std::string name;
  std::string description;
  std::string item_type;  // see type_label
  std::string rarity;     // see rarity_of
  std::optional<std::string> icon_url;
  std::string acquired_at;  // as sent

  bool operator==(const InventoryItem&) const = default;

  static constexpr auto json_record() {
    using S = InventoryItem;
    namespace j = base::json;
    return j::record<S>("InventoryItem", j::field("id", &S::id), j::field("user_id", &S::user_id),
                        j::field("item_def_id", &S::item_def_id), j::field("name", &S::name),
                        j::field("description", &S::description),
                        j::field("item_type", &S::item_type), j::field("rarity", &S::rarity),
                        j::field("icon_url", &S::icon_url),
                        j::field("acquired_at", &S::acquired_at));
  }
};

// The answer of the founder pack claim. `items` none: the answer carried no list (absent or
// null), which is not the same as an empty inventory.
struct ClaimResponse {
  std::optional<std::string> message;
  std::optional<std::vector<InventoryItem>> items;

  bool operator==(const ClaimResponse&) const = default;

  static constexpr auto json_record() {
    using S = ClaimResponse;
    namespace j = base::json;
    return j::record<S>("ClaimResponse", j::field("message", &S::message),
                        j::field("items", &S::items));
  }
};

inline constexpr std::string_view kFounderBadge = "founder-badge";

namespace texts {
inline constexpr auth::CallTexts fetch{"Não foi possível conectar ao inventário Halvo Studios",
                                       "Resposta inválida do inventário",
                                       "Erro ao obter inventário (HTTP ", ")"};
inline constexpr auth::CallTexts claim{"Não foi possível solicitar o resgate do Pacote de Fundador",
                                       "Resposta inválida do servidor", "Erro no resgate (HTTP ",
                                       ")"};
}  // namespace texts

// GET /api/inventory/me: the user's items in the backend's order.
base::Result<std::vector<InventoryItem>> fetch_inventory(const auth::AuthClient& client,
                                                         std::string_view token);

// POST /api/inventory/claim-starter, no body.
base::Result<ClaimResponse> claim_founder_pack(const auth::AuthClient& client,
                                               std::string_view token);

// True when an item's definition is exactly kFounderBadge (letter case counts).
bool holds_founder_pack(const std::vector<InventoryItem>& items);

// A rarity's card look: label, icon name and opaque colour (0xRRGGBB).
struct Rarity {
  std::string_view label;
  std::string_view icon;
  std::uint32_t rgb;

  bool operator==(const Rarity&) const = default;
};

// The rarity table over the Unicode lower case of `rarity`: "legendary", "epic", "rare", and
// any other value as common.
Rarity rarity_of(std::string_view rarity);
// The type table over the Unicode lower case of `item_type`: "cosmetic", "badge", "skin", and
// any other value as "Item".
std::string_view type_label(std::string_view item_type);

// The Unicode simple lower case of a UTF-8 text (invalid bytes become U+FFFD).
std::string unicode_lower(std::string_view text);

}  // namespace halvolauncher::core::inventory
