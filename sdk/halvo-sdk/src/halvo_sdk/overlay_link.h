#pragma once

// The overlay link between a game and the launcher's overlay UI host: a stream of messages, each
// a 4-byte little-endian length L (1 to 67,108,864) and L bytes whose first byte is the kind:
//   1: one JSON message, a UTF-8 object with "type" first (either direction);
//   2: a frame, host to game only: a 4-byte little-endian header length H (at most 4,096), H
//      bytes of FrameHeader JSON, then rect_width x rect_height x 4 pixel bytes, rows top to
//      bottom, each pixel B, G, R, A with premultiplied alpha. L = 5 + H + the pixel bytes.
// Anything else is an error that ends the link.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "base/json.h"

namespace halvo_sdk {

using halvolauncher::base::Result;
namespace json = halvolauncher::base::json;

inline constexpr std::uint32_t kMaxLinkMessageBytes = 67'108'864;
inline constexpr std::uint32_t kMaxFrameHeaderBytes = 4'096;
inline constexpr std::uint8_t kLinkJsonKind = 1;
inline constexpr std::uint8_t kLinkFrameKind = 2;

// The header of one frame: the whole buffer's size and the changed rectangle, physical pixels.
struct FrameHeader {
  std::uint32_t window = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t rect_width = 0;
  std::uint32_t rect_height = 0;
  bool operator==(const FrameHeader&) const = default;
  static constexpr auto json_record() {
    using S = FrameHeader;
    return json::record<S>(
        "FrameHeader", json::field("window", &S::window), json::field("width", &S::width),
        json::field("height", &S::height), json::field("x", &S::x), json::field("y", &S::y),
        json::field("rect_width", &S::rect_width), json::field("rect_height", &S::rect_height));
  }
};

// The reader of a frame's header JSON (keys in any order, unknown keys skipped).
Result<FrameHeader> read_frame_header(std::string_view text);

// One message of the link.
struct LinkJson {
  std::string text;  // the JSON object, as sent
  bool operator==(const LinkJson&) const = default;
};
struct LinkFrame {
  FrameHeader header;
  std::string pixels;  // rect_width * rect_height * 4 bytes
  bool operator==(const LinkFrame&) const = default;
};
using LinkMessage = std::variant<LinkJson, LinkFrame>;

// The bytes of one message. A JSON text must be an object; a frame's pixels must match its
// rectangle; a result over the size cap is refused.
Result<std::string> encode_link_json(std::string_view json_text);
Result<std::string> encode_link_frame(const FrameHeader& header, std::string_view pixels);

// Reads messages from a stream through `read_some` (blocking; the count, 0 at the end, none on a
// failure).
class LinkReader {
 public:
  using ReadSome = std::function<std::optional<std::size_t>(std::span<char> buffer)>;
  explicit LinkReader(ReadSome read_some);
  // The next message; none at a clean end of the stream between messages; an error for a
  // broken stream or a message that breaks the rules above.
  Result<std::optional<LinkMessage>> next();

 private:
  // Fills `out` completely; false at the end of the stream or on a failure.
  bool read_exact(char* out, std::size_t n, bool& clean_end);
  ReadSome read_some_;
};

}  // namespace halvo_sdk
