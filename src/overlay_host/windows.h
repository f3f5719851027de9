#pragma once

// The overlay host's table of windows: their kinds, ids, sizes and limits. Pure bookkeeping,
// any thread (the host keeps it on its UI thread).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "overlay_host/actions.h"

namespace halvolauncher::overlay_host {

enum class WindowKind { friends, chat, profile };

// Logical pixels: preferred size, minimum, and the drag band the game moves the window by (its
// height, and the width left out at the right for the title bar's buttons).
struct WindowGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  std::uint32_t drag_height = 0;
  std::uint32_t drag_right_inset = 0;
  bool operator==(const WindowGeometry&) const = default;
};

WindowGeometry geometry_of(WindowKind kind);

// How many windows of a kind may be open at once (the friends window is one).
std::size_t limit_of(WindowKind kind);

// A logical length in physical pixels at `scale`: rounded to the nearest, at least 1.
std::uint32_t physical(std::uint32_t logical, double scale);

class WindowTable {
 public:
  struct Entry {
    WindowId id = 0;
    WindowKind kind = WindowKind::friends;
    std::string key;  // the chat's friend or the profile's user; empty for the friends window
  };

  // The friends window takes id 1; chat and profile windows the next of a counter from 2.
  // None when the kind's limit is reached.
  std::optional<WindowId> open(WindowKind kind, std::string key);
  // The open window of that kind and key.
  std::optional<WindowId> find(WindowKind kind, const std::string& key) const;
  const Entry* get(WindowId id) const;
  std::size_t count(WindowKind kind) const;
  // False when no window has that id.
  bool remove(WindowId id);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  WindowId next_ = 2;
};

}  // namespace halvolauncher::overlay_host
