#pragma once

// One secondary window of the run (About, system information, settings, setup wizard): created
// at its first opening, then only hidden and shown again. The owner keeps the slot for the run;
// everything else reaches the window through its weak handle. UI thread only.

#include <optional>
#include <utility>

#include "ui/post.h"

namespace halvolauncher::ui {

template <class W>
class WindowSlot {
 public:
  // The window, once created.
  const std::optional<W>& get() const { return window_; }
  Weak<W> weak() const { return window_ ? window_->as_weak() : Weak<W>(); }

  // Keeps the window created at the first opening.
  void set(W window) { window_ = std::move(window); }

  // Shows the window un-minimised; nothing before it is created.
  void show_or_raise() const {
    if (!window_) return;
    window_->restore_window();
    window_->show();
  }
  // Hides the window; it stays for the next opening.
  void close() const {
    if (window_) window_->hide();
  }

 private:
  std::optional<W> window_;
};

}  // namespace halvolauncher::ui
