#pragma once

// The row of the blocked-users list. UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct BlockedUserItem {
  // "@user", or "Display (@user)" when the display name differs from the user name.
  std::string label;
  std::string user_id;
  bool operator==(const BlockedUserItem&) const = default;
};

constexpr auto row_fields(std::type_identity<BlockedUserItem>) {
  using B = BlockedUserItem;
  return std::tuple{row_field("label", &B::label), row_field("user_id", &B::user_id)};
}

}  // namespace halvolauncher::ui
