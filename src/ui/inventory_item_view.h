#pragma once

// The row of the profile's inventory list, and the record of the selected item. UI thread only.

#include <QColor>
#include <QVariantMap>
#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct InventoryItemView {
  std::string id;
  std::string item_def_id;  // "founder-badge" marks the founder pack
  std::string name;
  std::string description;
  std::string acquired_at;  // as the backend sent it; not shown
  std::string type_label = "Item";
  std::string rarity_label = "COMUM";
  std::string rarity_icon = "box";  // an Icons name
  QColor rarity_color = QColor(0xa3, 0xa3, 0xa3);
  QColor rarity_tint = QColor(0xa3, 0xa3, 0xa3, 0x28);  // the rarity colour at alpha 0x28
};

constexpr auto row_fields(std::type_identity<InventoryItemView>) {
  using I = InventoryItemView;
  return std::tuple{row_field("id", &I::id),
                    row_field("item_def_id", &I::item_def_id),
                    row_field("name", &I::name),
                    row_field("description", &I::description),
                    row_field("acquired_at", &I::acquired_at),
                    row_field("type_label", &I::type_label),
                    row_field("rarity_label", &I::rarity_label),
                    row_field("rarity_icon", &I::rarity_icon),
                    row_field("rarity_color", &I::rarity_color),
                    row_field("rarity_tint", &I::rarity_tint)};
}

// The item as the map that the selected_inventory_item record holds (field name to value).
inline QVariantMap to_record(const InventoryItemView& item) {
  QVariantMap map;
  std::apply([&](const auto&... f) { ((map.insert(f.name, row_value(item.*(f.member)))), ...); },
             row_fields(std::type_identity<InventoryItemView>{}));
  return map;
}

}  // namespace halvolauncher::ui
