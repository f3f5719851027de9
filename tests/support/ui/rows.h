#pragma once

// A row model holding the given rows, for tests that hand rows to a window.
#include <memory>
#include <utility>
#include <vector>

#include "ui/row_model.h"

namespace halvotest::ui {

template <class T>
std::shared_ptr<halvolauncher::ui::RowModel<T>> rows(std::vector<T> list) {
  auto model = std::make_shared<halvolauncher::ui::RowModel<T>>();
  model->set_rows(std::move(list));
  return model;
}

}  // namespace halvotest::ui
