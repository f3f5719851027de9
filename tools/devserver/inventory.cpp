// Inventory per account and the founder pack.
//   GET  /api/inventory/me               bearer -> [InventoryItem] in acquisition order
//   POST /api/inventory/claim-starter    bearer -> {message, items: the new list}; once per
//                                        account, later claims 409 {error}
// Seeded from inventory.json of the data folder when it exists: "items" (each with its owner's
// user_id) and "starter_pack" (the pack's item definitions).

#include <filesystem>
#include <set>

#include "modules.h"

namespace devserver {

namespace {

inline constexpr const char* kAlreadyClaimed = "Pacote de Fundador já resgatado nesta conta";

struct InventoryArea {
  std::vector<json> items;         // every account's items, oldest first
  std::vector<json> starter_pack;  // definitions: item_def_id, name, description, item_type, rarity
  std::set<std::string> claimed;   // user ids
  int next_id = 1;
};

json items_of(const InventoryArea& area, const std::string& user_id) {
  json list = json::array();
  for (const auto& item : area.items)
    if (item.value("user_id", "") == user_id) list.push_back(item);
  return list;
}

bool holds_founder_badge(const InventoryArea& area, const std::string& user_id) {
  for (const auto& item : area.items)
    if (item.value("user_id", "") == user_id && item.value("item_def_id", "") == "founder-badge")
      return true;
  return false;
}

}  // namespace

void install_inventory(Context& ctx) {
  State& state = ctx.state;
  {
    std::lock_guard lock(state.mutex);
    auto& area = state.area<InventoryArea>();
    const auto file = state.data_dir / "inventory.json";
    if (std::filesystem::exists(file)) {
      const json seed = read_data_object(file);
      for (const auto& item : seed.value("items", json::array())) area.items.push_back(item);
      for (const auto& def : seed.value("starter_pack", json::array()))
        area.starter_pack.push_back(def);
    }
  }

  ctx.router.add("GET", "/api/inventory/me", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      return json_response(200, items_of(state.area<InventoryArea>(), me.id));
    });
  });

  ctx.router.add("POST", "/api/inventory/claim-starter", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& area = state.area<InventoryArea>();
      if (area.claimed.contains(me.id) || holds_founder_badge(area, me.id))
        return error_response(409, kAlreadyClaimed);
      area.claimed.insert(me.id);
      const std::string now = now_rfc3339();
      for (const auto& def : area.starter_pack) {
        json item = def;
        item["id"] = "inv-claim-" + std::to_string(area.next_id++);
        item["user_id"] = me.id;
        item["icon_url"] = nullptr;
        item["acquired_at"] = now;
        area.items.push_back(std::move(item));
      }
      return json_response(
          200, json{{"message", "Pacote de Fundador resgatado"}, {"items", items_of(area, me.id)}});
    });
  });
}

}  // namespace devserver
