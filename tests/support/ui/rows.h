#pragma once

// Rows for tests that hand rows to a window: a row model holding given rows, and a catalog game
// with the fields the store's short lists show.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/row_model.h"
#include "ui/store_game_item.h"

namespace halvotest::ui {

template <class T>
std::shared_ptr<halvolauncher::ui::RowModel<T>> rows(std::vector<T> list) {
  auto model = std::make_shared<halvolauncher::ui::RowModel<T>>();
  model->set_rows(std::move(list));
  return model;
}

inline halvolauncher::ui::StoreGameItem store_game(std::string id, std::string title,
                                                   std::string tagline, std::string price_text,
                                                   bool owned) {
  halvolauncher::ui::StoreGameItem g;
  g.id = std::move(id);
  g.title = std::move(title);
  g.tagline = std::move(tagline);
  g.price_text = std::move(price_text);
  g.owned = owned;
  return g;
}

}  // namespace halvotest::ui
