// Changed rectangles between window pictures, and the frame pump's order and coalescing.
#include "overlay_host/frames.h"

#include <condition_variable>
#include <mutex>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "halvo_sdk/overlay_link.h"
#include "support/child.h"

namespace {

namespace oh = halvolauncher::overlay_host;
using oh::Pixels;
using oh::Rect;

// Each pixel takes four bytes, all set to the same fill. The cast comes before the multiplication
// so that it is done in size_t, not in 32 bits.
Pixels picture(std::uint32_t w, std::uint32_t h, char fill = 0) {
  return Pixels{w, h, std::make_shared<std::string>(std::size_t(w) * h * 4, fill)};
}

Pixels with_pixel(const Pixels& p, std::uint32_t x, std::uint32_t y, char value) {
  // Copies of a Pixels share one byte buffer, so the change is made in a fresh copy and the source
  // picture stays as it was.
  auto bytes = std::make_shared<std::string>(*p.bytes);
  (*bytes)[(std::size_t(y) * p.width + x) * 4 + 1] = value;
  return Pixels{p.width, p.height, bytes};
}

TEST(OverlayFrames, ChangedRectangleBoundsTheDifferingPixels) {
  const Pixels base = picture(10, 8);
  EXPECT_EQ(oh::changed_rect(nullptr, base), (Rect{0, 0, 10, 8})) << "a first frame is whole";
  // Pictures of different sizes have no common pixel grid to compare, so the result covers the new
  // size.
  EXPECT_EQ(oh::changed_rect(&base, picture(10, 9)), (Rect{0, 0, 10, 9})) << "a resize is whole";
  // The second picture has a buffer of its own, so equality must come from the bytes, not from the
  // pointer.
  EXPECT_FALSE(oh::changed_rect(&base, picture(10, 8))) << "nothing changed";
  // Rect is x, y, width, height. Pixels (8,1) and (1,6) span x 1 to 8 and y 1 to 6, which gives
  // {1, 1, 8, 6}; left and top come from different pixels.
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pixels;
    Rect rect;
  } cases[] = {
      {{{0, 0}}, {0, 0, 1, 1}},
      {{{9, 7}}, {9, 7, 1, 1}},
      {{{3, 2}, {6, 5}}, {3, 2, 4, 4}},
      {{{8, 1}, {1, 6}}, {1, 1, 8, 6}},
  };
  for (const auto& c : cases) {
    Pixels next = base;
    for (auto [x, y] : c.pixels) next = with_pixel(next, x, y, 9);
    EXPECT_EQ(oh::changed_rect(&base, next), c.rect);
  }
}

TEST(OverlayFrames, RectangleBytesAreItsRowsInOrder) {
  Pixels p = picture(3, 2);
  auto bytes = std::make_shared<std::string>();
  // Each byte's value is its own offset, so the expected string shows which offsets were taken.
  for (int i = 0; i < 24; ++i) bytes->push_back(static_cast<char>(i));
  p.bytes = bytes;
  // A row is 12 bytes. Skipping one pixel leaves offsets 4 to 11 of the first row and 16 to 23 of
  // the second.
  EXPECT_EQ(oh::rect_bytes(p, {1, 0, 2, 2}),
            std::string("\x04\x05\x06\x07\x08\x09\x0a\x0b\x10\x11\x12\x13\x14\x15\x16\x17", 16));
  EXPECT_EQ(oh::unite({1, 1, 2, 2}, {4, 0, 1, 1}), (Rect{1, 0, 4, 3}));
  // An empty rectangle adds nothing; counting its origin would give {0, 0, 5, 1}.
  EXPECT_EQ(oh::unite({0, 0, 0, 0}, {4, 0, 1, 1}), (Rect{4, 0, 1, 1}));
}

// What the pump wrote, decoded; the first write is held until released.
struct Sink {
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
  bool fail = false;
  std::vector<halvo_sdk::LinkMessage> written;
  int broken = 0;  // the pump's thread reports through on_broken(); read with broken_count()

  bool write(std::string_view bytes) {
    std::unique_lock lock(mutex);
    // The wait gives up the mutex, so release() and count() can run while a write is held.
    cv.wait(lock, [&] { return released; });
    // Checked after the wait, so a failing sink must be released too before it reports anything.
    if (fail) return false;
    std::string copy(bytes);
    std::size_t pos = 0;
    halvo_sdk::LinkReader reader([&](std::span<char> b) -> std::optional<std::size_t> {
      const std::size_t n = std::min(b.size(), copy.size() - pos);
      std::copy_n(copy.data() + pos, n, b.data());
      pos += n;
      return n;
    });
    // One message is decoded per write, so count() equals the number of successful writes.
    auto m = reader.next();
    EXPECT_TRUE(m && *m);
    if (m && *m) written.push_back(**m);
    return true;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    cv.notify_all();
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return written.size();
  }
  void on_broken() {
    std::lock_guard lock(mutex);
    ++broken;
  }
  int broken_count() {
    std::lock_guard lock(mutex);
    return broken;
  }
};

TEST(OverlayFrames, PumpKeepsOrderAndMergesAWaitingFrameOfTheSameWindow) {
  Sink sink;
  oh::FramePump pump([&](std::string_view b) { return sink.write(b); }, [&] { sink.on_broken(); });
  const std::string opened = halvo_sdk::encode_link_json(R"({"type":"window_opened"})").value();
  const std::string closed = halvo_sdk::encode_link_json(R"({"type":"window_closed"})").value();
  pump.send(opened);  // held in the sink's first write
  Pixels a = picture(4, 4, 1);
  pump.send_frame(1, a, {0, 0, 1, 1});
  pump.send_frame(2, picture(2, 2, 5), {0, 0, 2, 2});
  Pixels b = with_pixel(a, 3, 3, 7);
  // The union of {0, 0, 1, 1} and {3, 3, 1, 1} is the whole 4 x 4 picture. The merged frame keeps
  // its place ahead of window 2, so five sends become four writes.
  pump.send_frame(1, b, {3, 3, 1, 1});  // replaces the waiting frame of window 1
  pump.send(closed);
  sink.release();
  ASSERT_TRUE(halvotest::wait_until([&] { return sink.count() == 4; }, std::chrono::seconds(30)));
  // The checks below read the written messages without the mutex, so the pump is stopped first.
  pump.stop();
  ASSERT_EQ(sink.written.size(), 4u);
  EXPECT_EQ(std::get<halvo_sdk::LinkJson>(sink.written[0]).text, R"({"type":"window_opened"})");
  const auto& first = std::get<halvo_sdk::LinkFrame>(sink.written[1]);
  EXPECT_EQ(first.header, (halvo_sdk::FrameHeader{1, 4, 4, 0, 0, 4, 4})) << "the union of both";
  EXPECT_EQ(first.pixels, *b.bytes) << "the newer picture";
  EXPECT_EQ(std::get<halvo_sdk::LinkFrame>(sink.written[2]).header,
            (halvo_sdk::FrameHeader{2, 2, 2, 0, 0, 2, 2}));
  EXPECT_EQ(std::get<halvo_sdk::LinkJson>(sink.written[3]).text, R"({"type":"window_closed"})");
  EXPECT_EQ(sink.broken_count(), 0);
}

TEST(OverlayFrames, AFailedWriteStopsThePumpOnce) {
  Sink sink;
  sink.fail = true;
  sink.release();
  oh::FramePump pump([&](std::string_view b) { return sink.write(b); }, [&] { sink.on_broken(); });
  pump.send(halvo_sdk::encode_link_json("{}").value());
  ASSERT_TRUE(
      halvotest::wait_until([&] { return sink.broken_count() == 1; }, std::chrono::seconds(30)));
  // Sent after the failure was reported: neither message may be written or cause a second report.
  pump.send(halvo_sdk::encode_link_json("{}").value());
  pump.send_frame(1, picture(1, 1), {0, 0, 1, 1});
  pump.stop();
  EXPECT_EQ(sink.broken_count(), 1);
  EXPECT_TRUE(sink.written.empty());
}

}  // namespace
