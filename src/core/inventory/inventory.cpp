#include "core/inventory/inventory.h"

#include "base/text.h"

namespace halvolauncher::core::inventory {

base::Result<std::vector<InventoryItem>> fetch_inventory(const auth::AuthClient& client,
                                                         std::string_view token) {
  auth::Call call{"GET",        "/api/inventory/me", std::string(token),
                  std::nullopt, std::nullopt,        kInventoryMaxBytes};
  auto sent = client.send(call, texts::fetch.connection);
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<std::vector<InventoryItem>>(*sent, texts::fetch);
}

base::Result<ClaimResponse> claim_founder_pack(const auth::AuthClient& client,
                                               std::string_view token) {
  auth::Call call{
      "POST",        "/api/inventory/claim-starter", std::string(token), std::nullopt, std::nullopt,
      kClaimMaxBytes};
  auto sent = client.send(call, texts::claim.connection);
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<ClaimResponse>(*sent, texts::claim);
}

bool holds_founder_pack(const std::vector<InventoryItem>& items) {
  for (const auto& item : items)
    if (item.item_def_id == kFounderBadge) return true;
  return false;
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = base::text::decode_next(text, pos);
    base::text::append_utf8(out, base::text::to_lower_simple(step.code_point));
    pos += step.length;
  }
  return out;
}

Rarity rarity_of(std::string_view rarity) {
  const std::string key = unicode_lower(rarity);
  if (key == "legendary") return {"LENDÁRIO", "trophy", 0xf59e0b};
  if (key == "epic") return {"ÉPICO", "flame", 0xa855f7};
  if (key == "rare") return {"RARO", "sparkles", 0x60a5fa};
  return {"COMUM", "box", 0xa3a3a3};
}

std::string_view type_label(std::string_view item_type) {
  const std::string key = unicode_lower(item_type);
  if (key == "cosmetic") return "Cosmético";
  if (key == "badge") return "Distintivo de Perfil";
  if (key == "skin") return "Skin de Equipamento";
  return "Item";
}

}  // namespace halvolauncher::core::inventory
