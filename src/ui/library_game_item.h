#pragma once

// The row of the main window's `library_games`: one owned game in the library list. The image
// is the store row's icon, else its thumbnail (written by the image loader). UI thread only.

#include <QImage>
#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct LibraryGameItem {
  std::string id;
  std::string name;
  std::string status;
  QImage image;
  bool available = true;
  bool selected = false;
};

// `game_id` repeats the id under a name a delegate can take as a property.
constexpr auto row_fields(std::type_identity<LibraryGameItem>) {
  using L = LibraryGameItem;
  return std::tuple{row_field("id", &L::id),
                    row_field("name", &L::name),
                    row_field("status", &L::status),
                    row_field("image", &L::image),
                    row_field("available", &L::available),
                    row_field("selected", &L::selected),
                    row_field("game_id", &L::id)};
}

}  // namespace halvolauncher::ui
