/*
 * Supplies the inventory benchmarks with their two inputs: generated rows, built as core items and
 * converted by the handler's own to_item_views, and a main window whose properties describe a
 * signed-in user. Both use the id "id-alice", so the items belong to the profile being shown.
 */
#pragma once

// The profile page's main window for the inventory benchmarks: alice signed in on her own
// profile, and generated inventories of every rarity and type turned into rows by the handler.

#include <string>
#include <vector>

#include "core/inventory/inventory.h"
#include "handlers/inventory/inventory.h"
#include "ui/inventory_item_view.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace halvobench {

// `count` must not be negative: the cast would turn it into a huge size and reserve would throw.
inline std::vector<halvolauncher::ui::InventoryItemView> inventory_rows(int count) {
  static const char* const rarities[] = {"legendary", "epic", "rare", "common"};
  static const char* const types[] = {"cosmetic", "badge", "skin", "other"};
  std::vector<halvolauncher::core::inventory::InventoryItem> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    halvolauncher::core::inventory::InventoryItem item;
    item.id = "item-" + std::to_string(i);
    item.user_id = "id-alice";
    // Only item 0 carries the founder definition; the others get distinct ones, such as "def-5".
    item.item_def_id = i == 0 ? "founder-badge" : "def-" + std::to_string(i);
    item.name = "Item Colecionável " + std::to_string(i);
    item.description = "Um item gerado para medir o inventário da conta.";
    // Type and rarity share one index, so they cycle in fixed pairs: item 5 is an epic badge.
    item.item_type = types[i % 4];
    item.rarity = rarities[i % 4];
    item.acquired_at = "2024-10-01T12:00:00Z";
    items.push_back(std::move(item));
  }
  return halvolauncher::handlers::inventory::to_item_views(items);
}

inline void sign_in_own_profile(const halvolauncher::ui::MainWindow& main) {
  main.set_logged_in(true);
  main.set_user_name("alice");
  main.set_user_display_name("Alice Ramos");
  main.set_user_initial("A");
  main.set_presence_status("online");
  // Same id as set_user_id-style ownership in the rows: it equals each generated item's user_id.
  main.profile().set_profile_user_id("id-alice");
  main.profile().set_profile_user_name("alice");
  main.profile().set_profile_country("Brasil");
}

}  // namespace halvobench
