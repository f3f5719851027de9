#pragma once

// One library folder as the settings window's list and the main window's storage views show it:
// its label and path, the free and total space of its volume as text ("" when the volume cannot
// be queried), the used share of the volume, the games installed there and the default flag.
// UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct LibraryFolderItem {
  std::string free_space;
  std::string games_text;  // "Nenhum jogo instalado" or "N jogo(s): A, B"
  std::string label;
  std::string path;  // the full path, the argument of the row actions
  std::string total_space;
  int game_count = 0;
  float used_fraction = 0;  // 0..1
  bool is_default = false;

  bool operator==(const LibraryFolderItem&) const = default;
};

constexpr auto row_fields(std::type_identity<LibraryFolderItem>) {
  using L = LibraryFolderItem;
  return std::tuple{row_field("free_space", &L::free_space),
                    row_field("games_text", &L::games_text),
                    row_field("label", &L::label),
                    row_field("path", &L::path),
                    row_field("total_space", &L::total_space),
                    row_field("game_count", &L::game_count),
                    row_field("used_fraction", &L::used_fraction),
                    row_field("is_default", &L::is_default)};
}

}  // namespace halvolauncher::ui
