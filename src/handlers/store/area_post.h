#pragma once

// Posting from any thread to the store area of a main window held by its handle.

#include <utility>

#include "ui/post.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

// Runs fn(store) on the UI thread while the window behind `main` exists. The handle is upgraded
// there, as ui::post_to does, so the calling thread never holds the window.
template <class F>
void post_to_store(const ui::Weak<ui::MainWindow>& main, F&& fn) {
  ui::post([main, fn = std::forward<F>(fn)]() mutable {
    if (auto store = ui::StoreArea::of(main)) fn(*store);
  });
}

}  // namespace halvolauncher::handlers::store
