/*
 * Works out which part of a window picture changed and writes that part to the link from one
 * thread. changed_rect finds the rectangle, send_frame parks the picture under its window, and run
 * cuts the rectangle out, encodes it and writes it. mutex_ guards the queue, the waiting frames
 * and the stop flag, and is not held during a write.
 */
#include "overlay_host/frames.h"

#include <algorithm>
#include <cstring>

#include "core/logging/logging.h"
#include "halvo_sdk/overlay_link.h"
#include "platform/thread_name.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::overlay_host"};

// The offset is computed in size_t because y * width * 4 could wrap in 32 bits. `p.bytes` must be
// set and `y` below the height.
const char* row(const Pixels& p, std::uint32_t y) {
  return p.bytes->data() + static_cast<std::size_t>(y) * p.width * 4;
}

}  // namespace

std::optional<Rect> changed_rect(const Pixels* previous, const Pixels& next) {
  if (previous == nullptr || previous->width != next.width || previous->height != next.height ||
      !previous->bytes)
    return Rect{0, 0, next.width, next.height};
  const std::size_t stride = static_cast<std::size_t>(next.width) * 4;
  std::uint32_t top = next.height, bottom = 0;
  for (std::uint32_t y = 0; y < next.height; ++y) {
    if (std::memcmp(row(*previous, y), row(next, y), stride) != 0) {
      top = std::min(top, y);
      // One past the last differing row: if rows 2 and 4 differ, top is 2 and bottom 5, a height
      // of 3. Without a difference bottom stays 0 and the result is none.
      bottom = y + 1;
    }
  }
  if (top >= bottom) return std::nullopt;
  // Columns: compare pixel by pixel inside the changed rows only.
  std::uint32_t left = next.width, right = 0;
  for (std::uint32_t y = top; y < bottom; ++y) {
    const auto* a = reinterpret_cast<const std::uint32_t*>(row(*previous, y));
    const auto* b = reinterpret_cast<const std::uint32_t*>(row(next, y));
    // Both scans stop at the edge found so far, as only a difference further out widens the
    // rectangle. Differences at columns 3 and 5 give left 3 and right 6, a width of 3.
    std::uint32_t x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    std::uint32_t r = next.width;
    while (r > right && a[r - 1] == b[r - 1]) --r;
    right = std::max(right, r);
  }
  return Rect{left, top, right - left, bottom - top};
}

Rect unite(const Rect& a, const Rect& b) {
  // An empty rectangle covers no pixel, yet its origin would still stretch the union.
  if (a.width == 0 || a.height == 0) return b;
  if (b.width == 0 || b.height == 0) return a;
  const std::uint32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  const std::uint32_t r = std::max(a.x + a.width, b.x + b.width);
  const std::uint32_t bottom = std::max(a.y + a.height, b.y + b.height);
  return {x, y, r - x, bottom - y};
}

std::string rect_bytes(const Pixels& picture, const Rect& rect) {
  std::string out;
  out.reserve(static_cast<std::size_t>(rect.width) * rect.height * 4);
  for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y)
    out.append(row(picture, y) + static_cast<std::size_t>(rect.x) * 4,
               static_cast<std::size_t>(rect.width) * 4);
  return out;
}

FramePump::FramePump(std::function<bool(std::string_view)> write, std::function<void()> on_broken)
    : write_(std::move(write)), on_broken_(std::move(on_broken)), thread_([this] { run(); }) {}

FramePump::~FramePump() { stop(); }

void FramePump::send(std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.emplace_back(std::move(bytes));
  }
  wake_.notify_one();
}

void FramePump::send_frame(std::uint32_t window, Pixels picture, Rect changed) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    auto it = frames_.find(window);
    if (it == frames_.end()) {
      frames_.emplace(window, PendingFrame{std::move(picture), changed});
      // The queue holds only the window number. frames_ has an entry exactly while that number is
      // queued, so a newer picture can replace the waiting one without moving its place.
      queue_.emplace_back(window);
    } else {
      const bool same_size =
          it->second.picture.width == picture.width && it->second.picture.height == picture.height;
      // After a size change the waiting rectangle no longer fits the picture, so the whole new one
      // is sent.
      it->second.rect =
          same_size ? unite(it->second.rect, changed) : Rect{0, 0, picture.width, picture.height};
      it->second.picture = std::move(picture);
    }
  }
  wake_.notify_one();
}

void FramePump::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void FramePump::run() {
  platform::set_current_thread_name("overlay-pump");
  bool broken = false;
  while (true) {
    std::string bytes;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // An empty queue here means stopping_ is set; whatever was queued before the stop is written
      // first.
      if (queue_.empty()) return;
      Entry entry = std::move(queue_.front());
      queue_.pop_front();
      if (auto* message = std::get_if<std::string>(&entry)) {
        bytes = std::move(*message);
      } else {
        const std::uint32_t window = std::get<std::uint32_t>(entry);
        auto node = frames_.extract(window);
        // The extracted frame belongs to this thread alone, so senders need not wait while it is
        // cut out and encoded.
        lock.unlock();
        const PendingFrame& f = node.mapped();
        const halvo_sdk::FrameHeader header{window,   f.picture.width, f.picture.height, f.rect.x,
                                            f.rect.y, f.rect.width,    f.rect.height};
        auto encoded = halvo_sdk::encode_link_frame(header, rect_bytes(f.picture, f.rect));
        if (!encoded) {
          kLogger.error("Cannot encode an overlay frame", {{"error", encoded.error().chain()}});
          broken = true;
        } else {
          bytes = std::move(*encoded);
        }
      }
    }
    if (!broken && !write_(bytes)) broken = true;
    if (broken) {
      {
        // Later sends are dropped from here on. The lock is released before on_broken_, which may
        // therefore call back into the pump.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        frames_.clear();
      }
      if (on_broken_) on_broken_();
      return;
    }
  }
}

}  // namespace halvolauncher::overlay_host
