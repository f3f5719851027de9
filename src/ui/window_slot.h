#pragma once

// One secondary window of the run (About, system information, settings, setup wizard): created
// at its first opening, then hidden and shown again. A window whose QML asks to be released when
// hidden loses its platform window and QML tree on close; its state and callbacks stay here, and
// the next opening makes the tree again on them. The owner keeps the slot for the run;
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
  // Hides the window; its state stays for the next opening.
  void close() const {
    if (window_) window_->hide();
  }

 private:
  std::optional<W> window_;
};

}  // namespace halvolauncher::ui
