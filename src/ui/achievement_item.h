#pragma once

// The row of the library's achievements panel (the main window's `achievements` list), in panel
// order. UI thread only.

#include <QImage>
#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct AchievementItem {
  QImage icon;  // empty until the image loader fills it
  std::string name;
  std::string description;
  std::string percent_text;   // "" , "<1% dos jogadores" or "N% dos jogadores"
  std::string unlocked_text;  // "" while locked
  bool unlocked = false;
};

constexpr auto row_fields(std::type_identity<AchievementItem>) {
  using A = AchievementItem;
  return std::tuple{row_field("icon", &A::icon),
                    row_field("name", &A::name),
                    row_field("description", &A::description),
                    row_field("percent_text", &A::percent_text),
                    row_field("unlocked_text", &A::unlocked_text),
                    row_field("unlocked", &A::unlocked)};
}

}  // namespace halvolauncher::ui
