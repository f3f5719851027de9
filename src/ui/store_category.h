#pragma once

// One row of the store's categories: a genre label of the catalog.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct StoreCategory {
  std::string category;
  bool operator==(const StoreCategory&) const = default;
};
constexpr auto row_fields(std::type_identity<StoreCategory>) {
  return std::tuple{row_field("category", &StoreCategory::category)};
}

}  // namespace halvolauncher::ui
