#pragma once

// The overlay host's side of the frame link: window pictures as plain pixel buffers, the
// rectangle that changed between two of them, and the frame pump, the one thread that writes
// the link. Any thread unless said otherwise.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "base/error.h"

namespace halvolauncher::overlay_host {

// A whole window picture: width x height pixels, rows top to bottom, 4 bytes per pixel
// (B, G, R, A, premultiplied alpha), no padding.
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const std::string> bytes;
};

struct Rect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Rect&) const = default;
};

// The bounding rectangle of the pixels of `next` that differ from `previous`; the whole picture
// when there is no previous one or its size differs; none when nothing changed.
std::optional<Rect> changed_rect(const Pixels* previous, const Pixels& next);

// The smallest rectangle holding both.
Rect unite(const Rect& a, const Rect& b);

// The bytes of one rectangle of a picture, rows top to bottom.
std::string rect_bytes(const Pixels& picture, const Rect& rect);

// Writes link messages and frames in the order they were queued, on a thread of its own, so
// that the UI thread never waits for the game. A frame still waiting is replaced by a newer
// one of the same window, keeping its place, with the union of both rectangles.
class FramePump {
 public:
  // `write` writes bytes whole (false: the link is broken); `on_broken` runs once, on the pump
  // thread, after the first failed write or refused frame.
  FramePump(std::function<bool(std::string_view)> write, std::function<void()> on_broken);
  ~FramePump();
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;

  // A whole link message (already encoded).
  void send(std::string bytes);
  // The window's new picture and the rectangle that changed since the last frame queued.
  void send_frame(std::uint32_t window, Pixels picture, Rect changed);
  // Writes what is queued, then ends the thread.
  void stop();

 private:
  struct PendingFrame {
    Pixels picture;
    Rect rect;
  };
  using Entry = std::variant<std::string, std::uint32_t>;  // message bytes, or a frame's window
  void run();

  std::function<bool(std::string_view)> write_;
  std::function<void()> on_broken_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::map<std::uint32_t, PendingFrame> frames_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace halvolauncher::overlay_host
