#pragma once

// One row of the system-information window's list: a section heading (is_header, value empty)
// or an entry with its label and value. UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct SystemInfoRow {
  std::string label;
  std::string value;
  bool is_header = false;

  bool operator==(const SystemInfoRow&) const = default;
};

constexpr auto row_fields(std::type_identity<SystemInfoRow>) {
  using R = SystemInfoRow;
  return std::tuple{row_field("label", &R::label), row_field("value", &R::value),
                    row_field("is_header", &R::is_header)};
}

}  // namespace halvolauncher::ui
