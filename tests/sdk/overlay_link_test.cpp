// The overlay link's codec: messages written and read back, the FrameHeader reader, and every
// broken message refused.
#include "halvo_sdk/overlay_link.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "halvo_sdk/overlay_messages.h"

namespace {

using halvo_sdk::FrameHeader;
using halvo_sdk::LinkFrame;
using halvo_sdk::LinkJson;
using halvo_sdk::LinkMessage;

// A reader over bytes that hands them out in pieces of at most `chunk`.
halvo_sdk::LinkReader reader_of(std::string bytes, std::size_t chunk = 3) {
  // Shared pointers keep the bytes and the position alive inside the callback after this function
  // returns. With the default chunk of 3, even the four-byte length arrives in two pieces.
  auto data = std::make_shared<std::string>(std::move(bytes));
  auto pos = std::make_shared<std::size_t>(0);
  return halvo_sdk::LinkReader(
      [data, pos, chunk](std::span<char> buffer) -> std::optional<std::size_t> {
        // Once the data is used up, n is 0, which the reader takes as the end of the stream.
        const std::size_t n = std::min({buffer.size(), chunk, data->size() - *pos});
        std::memcpy(buffer.data(), data->data() + *pos, n);
        *pos += n;
        return n;
      });
}

// Four bytes, lowest first, as the link writes its lengths: 4097 is 0x1001 and becomes 01 10 00
// 00.
std::string u32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return s;
}

TEST(OverlayLink, MessagesAndFramesReadBackInOrder) {
  const FrameHeader header{2, 440, 540, 10, 20, 2, 3};
  // Four bytes for each pixel of the 2 by 3 rectangle, 24 in all; the window's own 440 by 540
  // plays no part in the count.
  const std::string pixels(2 * 3 * 4, '\x7f');
  const std::string hello = R"({"type":"hello","token":"t","scale":1.5})";
  std::string stream = halvo_sdk::encode_link_json(hello).value() +
                       halvo_sdk::encode_link_frame(header, pixels).value();
  // The length counts the kind byte and the payload but not its own four bytes; kind 1 is JSON and
  // kind 2 a frame.
  EXPECT_EQ(stream.substr(0, 5), u32(hello.size() + 1) + "\x01");
  auto reader = reader_of(stream);
  auto first = reader.next();
  // The result has two layers: the outer one fails on a broken message, the inner one is empty
  // when the stream has ended.
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, LinkMessage(LinkJson{hello}));
  auto second = reader.next();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, LinkMessage(LinkFrame{header, pixels}));
  auto end = reader.next();
  // An end exactly between two messages is no error, unlike an end inside one, which the broken
  // cases below cover.
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
}

// An unknown key such as scale is skipped, but a missing or repeated field is refused. Numbers
// must be plain unsigned 32-bit integers: 4294967295 reads, while 4294967296, -1, 1.5 and even 1e2
// do not.
TEST(OverlayLink, FrameHeaderReaderTakesTheSevenFieldsInAnyOrder) {
  struct Case {
    const char* text;
    // None means that the text must be refused.
    std::optional<FrameHeader> header;
    // Text that the error chain must contain, so that a refusal names the field at fault.
    const char* error_part;
  } cases[] = {
      {R"({"rect_height":4,"rect_width":3,"y":2,"x":1,"height":9,"width":8,"window":7})",
       FrameHeader{7, 8, 9, 1, 2, 3, 4}, ""},
      {R"( {"window":1,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3,"scale":2} )",
       FrameHeader{1, 2, 3, 0, 0, 2, 3}, ""},
      {R"({"window":4294967295,"width":0,"height":0,"x":0,"y":0,"rect_width":0,"rect_height":0})",
       FrameHeader{4294967295u, 0, 0, 0, 0, 0, 0}, ""},
      {R"({"window":1,"width":2,"height":3,"x":0,"y":0,"rect_width":2})", std::nullopt,
       "rect_height"},
      {R"({"window":1,"window":1,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3})",
       std::nullopt, "window"},
      {R"({"window":1.5,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3})",
       std::nullopt, "window"},
      {R"({"window":-1,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3})",
       std::nullopt, "window"},
      {R"({"window":1e2,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3})",
       std::nullopt, "window"},
      {R"({"window":4294967296,"width":2,"height":3,"x":0,"y":0,"rect_width":2,"rect_height":3})",
       std::nullopt, "window"},
      {R"({"window":1} x)", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto header = halvo_sdk::read_frame_header(c.text);
    if (c.header) {
      ASSERT_TRUE(header) << header.error().chain();
      EXPECT_EQ(*header, *c.header);
    } else {
      ASSERT_FALSE(header);
      EXPECT_NE(header.error().chain().find(c.error_part), std::string::npos)
          << header.error().chain();
    }
  }
}

TEST(OverlayLink, BrokenMessagesEndTheLink) {
  const std::string good_header =
      R"({"window":1,"width":2,"height":2,"x":0,"y":0,"rect_width":1,"rect_height":1})";
  // Builds a frame whose lengths are right for the bytes given, so a case fails only for its
  // header or pixel count. The 5 is the kind byte plus the four bytes of the header length.
  auto frame = [&](const std::string& header, std::size_t pixel_count) {
    return u32(5 + header.size() + pixel_count) + "\x02" + u32(header.size()) + header +
           std::string(pixel_count, 'p');
  };
  // Each entry breaks one rule. The oversized length is followed by only a few bytes, and the
  // header length of 50 sits in a message of 6: kind, four length bytes and one byte of header.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length 0", u32(0)},
      {"length over the cap", u32(halvo_sdk::kMaxLinkMessageBytes + 1) + "\x01{}"},
      {"another kind", u32(3) + "\x03{}"},
      {"JSON that is no object", u32(3) + "\x01[]"},
      {"JSON that does not parse", u32(3) + "\x01{x"},
      {"pixels short of the rectangle", frame(good_header, 3)},
      {"pixels beyond the rectangle", frame(good_header, 5)},
      {"an unreadable header", frame(R"({"window":1})", 4)},
      {"a header longer than 4,096", u32(5 + 4097) + "\x02" + u32(4097) + std::string(4097, ' ')},
      {"a header length past the message", u32(6) + "\x02" + u32(50) + "x"},
      {"the stream ends inside a length", std::string("\x05\x00", 2)},
      {"the stream ends inside a message", u32(10) + "\x01{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = reader_of(c.bytes);
    auto m = reader.next();
    // The outer result must fail; a clean end of the stream would be a success holding nothing.
    EXPECT_FALSE(m);
  }
  // The good frame of the same shapes reads.
  auto reader = reader_of(frame(good_header, 4));
  auto m = reader.next();
  ASSERT_TRUE(m && *m);
}

TEST(OverlayLink, WritersRefuseWhatTheReaderWouldRefuse) {
  // Valid JSON is not enough: the payload must be an object.
  EXPECT_FALSE(halvo_sdk::encode_link_json("[1,2]"));
  EXPECT_FALSE(halvo_sdk::encode_link_json("{"));
  // A 2 by 2 rectangle needs 16 bytes of pixels, one more than given.
  EXPECT_FALSE(
      halvo_sdk::encode_link_frame(FrameHeader{1, 2, 2, 0, 0, 2, 2}, std::string(15, 'p')));
  // This rectangle would need 4096 * 4096 * 4 = 67,108,864 bytes of pixels.
  EXPECT_FALSE(
      halvo_sdk::encode_link_frame(FrameHeader{1, 4096, 4096, 0, 0, 4096, 4096}, std::string()));
}

// The scale runs from 0.5 to 4 with both ends included, so 0.49 and 4.01 are refused, as is a
// hello without one. Pointer and key kinds and buttons come from fixed sets, and a host message
// such as window_opened does not read as a game message.
TEST(OverlayLink, GameMessagesReadWithTheirValuesChecked) {
  namespace ov = halvo_sdk::overlay;
  struct Case {
    const char* text;
    // None means that the text must be refused even though it is well-formed JSON.
    std::optional<halvo_sdk::GameMessage> message;
  } cases[] = {
      {R"({"scale":2,"type":"hello","token":"t"})", ov::Hello{"t", 2.0}},
      {R"({"type":"hello","token":"t","scale":0.5})", ov::Hello{"t", 0.5}},
      {R"({"type":"hello","token":"t","scale":4})", ov::Hello{"t", 4.0}},
      {R"({"type":"hello","token":"t","scale":0.49})", std::nullopt},
      {R"({"type":"hello","token":"t","scale":4.01})", std::nullopt},
      {R"({"type":"hello","token":"t"})", std::nullopt},
      {R"({"type":"pointer","window":2,"kind":"down","x":10.5,"y":3,"button":"left","delta_y":0})",
       ov::Pointer{2, "down", 10.5, 3, "left", 0}},
      {R"({"type":"pointer","window":2,"kind":"wheel","x":1,"y":1,"button":null,"delta_y":-120})",
       ov::Pointer{2, "wheel", 1, 1, std::nullopt, -120}},
      {R"({"type":"pointer","window":2,"kind":"drag","x":1,"y":1,"button":null,"delta_y":0})",
       std::nullopt},
      {R"({"type":"pointer","window":2,"kind":"down","x":1,"y":1,"button":"back","delta_y":0})",
       std::nullopt},
      {R"({"type":"key","window":1,"kind":"down","key":65,"text":"a","modifiers":1})",
       ov::Key{1, "down", 65, "a", 1}},
      {R"({"type":"key","window":1,"kind":"press","key":65,"text":"a","modifiers":0})",
       std::nullopt},
      {R"({"type":"resize","window":3,"width":500,"height":600})", ov::Resize{3, 500, 600}},
      {R"({"type":"resize","window":3,"width":-1,"height":600})", std::nullopt},
      {R"({"type":"close_window","window":4})", ov::CloseWindow{4}},
      {R"({"type":"window_opened","window":4})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto m = halvo_sdk::read_game_message(c.text);
    if (c.message) {
      ASSERT_TRUE(m) << m.error().chain();
      EXPECT_EQ(*m, *c.message);
      // Written back, it reads the same.
      auto bytes = halvo_sdk::encode_game_message(*m).value();
      // The encoder returns a complete link message; skipping 5 bytes, the length and the kind,
      // leaves the JSON that the reader takes.
      EXPECT_EQ(halvo_sdk::read_game_message(bytes.substr(5)).value(), *m);
    } else {
      EXPECT_FALSE(m);
    }
  }
}

TEST(OverlayLink, HostMessagesAreWrittenTypeFirst) {
  namespace ov = halvo_sdk::overlay;
  // The numbers stand in the order in which the members are written below: size, minimum size,
  // drag height and right inset.
  const halvo_sdk::HostMessage opened =
      ov::WindowOpened{1, "Amigos - HalvoLauncher", 340, 600, 300, 480, 36, 100};
  const std::string bytes = halvo_sdk::encode_host_message(opened).value();
  // Compared as text, because reading it back would not notice a type that came later in the
  // object.
  EXPECT_EQ(bytes.substr(5),
            R"({"type":"window_opened","window":1,"title":"Amigos - HalvoLauncher","width":340,)"
            R"("height":600,"min_width":300,"min_height":480,"drag_height":36,)"
            R"("drag_right_inset":100})");
  EXPECT_EQ(halvo_sdk::read_host_message(bytes.substr(5)).value(), opened);
  // A message without fields is written as its type alone.
  EXPECT_EQ(halvo_sdk::encode_host_message(ov::OpenLauncher{}).value().substr(5),
            R"({"type":"open_launcher"})");
}

}  // namespace
