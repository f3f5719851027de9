/*
 * Packs and unpacks the length-prefixed messages of the overlay link. The encoders check their
 * input and return the complete bytes of one message. LinkReader::next reads a length, then the
 * whole body, and picks the message type by the body's first byte. An error can leave the stream
 * in the middle of a message, so the reader cannot carry on after one.
 */
#include "halvo_sdk/overlay_link.h"

#include <cstring>

namespace halvo_sdk {

namespace {

using halvolauncher::base::Error;

Error link_error(std::string text) { return Error(std::move(text)); }

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t get_u32(const char* p) {
  std::uint32_t v = 0;
  // The cast stops a byte such as 0xff from being sign-extended where char is signed. Bytes 02 01
  // 00 00 give 258, the reverse of put_u32.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(p[i]);
  return v;
}

std::uint64_t pixel_bytes(const FrameHeader& h) {
  return static_cast<std::uint64_t>(h.rect_width) * h.rect_height * 4;
}

}  // namespace

Result<FrameHeader> read_frame_header(std::string_view text) {
  auto header = json::read<FrameHeader>(text);
  if (!header) return std::unexpected(Error("unreadable frame header", header.error()));
  return header;
}

Result<std::string> encode_link_json(std::string_view json_text) {
  auto value = json::parse(json_text);
  if (!value || !value->is_object())
    return std::unexpected(link_error("a link message must be one JSON object"));
  if (json_text.size() + 1 > kMaxLinkMessageBytes)
    return std::unexpected(link_error("link message too large"));
  std::string out;
  out.reserve(5 + json_text.size());
  // The length counts the kind byte but not itself: a 10-byte text gets the prefix 11 and takes 15
  // bytes in all.
  put_u32(out, static_cast<std::uint32_t>(json_text.size() + 1));
  out.push_back(static_cast<char>(kLinkJsonKind));
  out.append(json_text);
  return out;
}

Result<std::string> encode_link_frame(const FrameHeader& header, std::string_view pixels) {
  if (pixels.size() != pixel_bytes(header))
    return std::unexpected(link_error("frame pixels do not match the rectangle"));
  auto text = json::write_compact(header);
  if (!text) return std::unexpected(text.error());
  // The 5 is the kind byte plus the header length field. A 90-byte header with 8 pixel bytes gives
  // 103, and 107 bytes with the prefix.
  const std::uint64_t total = 5 + text->size() + pixels.size();
  // Tested on the 64-bit sum, before the cast to 32 bits below.
  if (total > kMaxLinkMessageBytes) return std::unexpected(link_error("frame too large"));
  std::string out;
  out.reserve(4 + total);
  put_u32(out, static_cast<std::uint32_t>(total));
  out.push_back(static_cast<char>(kLinkFrameKind));
  put_u32(out, static_cast<std::uint32_t>(text->size()));
  out.append(*text);
  out.append(pixels);
  return out;
}

LinkReader::LinkReader(ReadSome read_some) : read_some_(std::move(read_some)) {}

bool LinkReader::read_exact(char* out, std::size_t n, bool& clean_end) {
  std::size_t got = 0;
  clean_end = false;
  while (got < n) {
    auto r = read_some_(std::span<char>(out + got, n - got));
    if (!r || *r == 0) {
      // Only an end before the first byte is clean; a failure, or an end after 1 of 4 bytes, is
      // not.
      clean_end = r.has_value() && got == 0;
      return false;
    }
    got += *r;
  }
  return true;
}

Result<std::optional<LinkMessage>> LinkReader::next() {
  char prefix[4];
  bool clean_end = false;
  if (!read_exact(prefix, 4, clean_end)) {
    if (clean_end) return std::optional<LinkMessage>();
    return std::unexpected(link_error("overlay link broken inside a length"));
  }
  const std::uint32_t length = get_u32(prefix);
  // Checked before the body is allocated, since the prefix alone decides its size. The lower bound
  // makes body[0] below valid.
  if (length < 1 || length > kMaxLinkMessageBytes)
    return std::unexpected(link_error("overlay link message length out of range"));
  std::string body(length, '\0');
  // After a length has been read, any end of the stream cuts a message short, so clean_end is
  // ignored here.
  if (!read_exact(body.data(), length, clean_end))
    return std::unexpected(link_error("overlay link broken inside a message"));
  const auto kind = static_cast<std::uint8_t>(body[0]);
  if (kind == kLinkJsonKind) {
    std::string text = body.substr(1);
    auto value = json::parse(text);
    if (!value || !value->is_object())
      return std::unexpected(link_error("overlay link message is not a JSON object"));
    return std::optional<LinkMessage>(LinkJson{std::move(text)});
  }
  if (kind != kLinkFrameKind) return std::unexpected(link_error("unknown overlay link kind"));
  // get_u32 reads body[1] to body[4], so five bytes must be present.
  if (length < 5) return std::unexpected(link_error("frame without its header length"));
  const std::uint32_t header_length = get_u32(body.data() + 1);
  // 5ull makes the sum 64-bit. The bound keeps both substr calls below inside the body.
  if (header_length > kMaxFrameHeaderBytes || 5ull + header_length > length)
    return std::unexpected(link_error("frame header length out of range"));
  auto header = read_frame_header(std::string_view(body).substr(5, header_length));
  if (!header) return std::unexpected(header.error());
  if (5ull + header_length + pixel_bytes(*header) != length)
    return std::unexpected(link_error("frame pixel count does not match its rectangle"));
  return std::optional<LinkMessage>(LinkFrame{*header, body.substr(5 + header_length)});
}

}  // namespace halvo_sdk
