/*
 * Fixes each window kind's size and limit, converts logical lengths to physical pixels, and keeps
 * the open windows in a vector that lookups scan from the front.
 */
#include "overlay_host/windows.h"

#include <algorithm>
#include <cmath>

namespace halvolauncher::overlay_host {

WindowGeometry geometry_of(WindowKind kind) {
  switch (kind) {
    case WindowKind::friends:
      return {340, 600, 300, 480, 36, 100};
    case WindowKind::chat:
      return {440, 540, 380, 480, 60, 80};
    case WindowKind::profile:
      return {460, 580, 380, 480, 38, 90};
  }
  return {};
}

std::size_t limit_of(WindowKind kind) {
  switch (kind) {
    case WindowKind::friends:
      return 1;
    case WindowKind::chat:
      return 8;
    case WindowKind::profile:
      return 4;
  }
  // A zero limit makes `open` refuse a value outside the enumerators.
  return 0;
}

std::uint32_t physical(std::uint32_t logical, double scale) {
  const double v = std::round(static_cast<double>(logical) * scale);
  // The floor is applied before the cast: 340 at 1.25 gives 425, while 1 at 0.3 rounds to 0 and
  // becomes 1.
  return v < 1 ? 1u : static_cast<std::uint32_t>(v);
}

std::optional<WindowId> WindowTable::open(WindowKind kind, std::string key) {
  // Only the kind's count is checked, so a repeated key gets a second entry; `find` would return
  // the older one.
  if (count(kind) >= limit_of(kind)) return std::nullopt;
  // The fixed id stays unique because the friends limit is 1; removing a window does not wind the
  // counter back.
  const WindowId id = kind == WindowKind::friends ? kFriendsWindowId : next_++;
  entries_.push_back({id, kind, std::move(key)});
  return id;
}

std::optional<WindowId> WindowTable::find(WindowKind kind, const std::string& key) const {
  for (const auto& e : entries_)
    if (e.kind == kind && e.key == key) return e.id;
  return std::nullopt;
}

// The pointer aims into the vector, so don't keep it across `open` or `remove`.
const WindowTable::Entry* WindowTable::get(WindowId id) const {
  for (const auto& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

std::size_t WindowTable::count(WindowKind kind) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [&](const Entry& e) { return e.kind == kind; }));
}

bool WindowTable::remove(WindowId id) {
  return std::erase_if(entries_, [&](const Entry& e) { return e.id == id; }) > 0;
}

}  // namespace halvolauncher::overlay_host
