/*
 * Converts bytes to and from hex and base64, and ids into URL path segments. The decoders are
 * strict: one bad character, a wrong length or misplaced padding refuses the whole text, and no
 * partial bytes are returned. id_segment builds on encode_path_segment and adds the refusal of ids
 * that cannot stand as a segment.
 */
#include "base/encoding.h"

#include "base/text.h"

namespace halvolauncher::base::encoding {

std::string to_hex(std::span<const std::uint8_t> data) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(data.size() * 2, '0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Bytes> from_hex(std::string_view text) {
  // An odd length cannot form whole bytes. Empty text passes and gives empty bytes, not nullopt.
  if (text.size() % 2) return std::nullopt;
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(std::span<const std::uint8_t> data) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, indexes 19, 22, 5
    // and 46, so "TWFu".
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // A single byte fills two characters, the second with four zero bits at its end: "M" gives
  // "TQ==". Two bytes fill three: "Ma" gives "TWE=".
  if (data.size() - i == 1) {
    std::uint32_t v = data[i] << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (data.size() - i == 2) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

Result<Bytes> base64_decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4) return fail("base64 inválido", "length is not a multiple of 4");
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      // Padding counts only in the last two places of the last group; an '=' elsewhere goes on to
      // the checks below and is refused.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      if (pad) return fail("base64 inválido", "data after padding");
      v[j] = value(c);
      if (v[j] < 0)
        return fail("base64 inválido",
                    std::string("invalid character at ") + std::to_string(i + j));
    }
    std::uint32_t w = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(w >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(w >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(w));
    // The bits that padding leaves over must be zero, so that one byte sequence has a single
    // accepted text: "TQ==" decodes to "M", while "TR==" gives w = 0x4D1000, whose low 16 bits are
    // not zero, and fails.
    if ((pad == 1 && (w & 0xff)) || (pad == 2 && (w & 0xffff)))
      return fail("base64 inválido", "non-zero trailing bits");
  }
  return out;
}

std::string encode_path_segment(std::string_view id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // The cut to 128 bytes comes before the escaping, so it never splits a %XX escape, and the
  // result has at most 384 characters.
  std::string_view trimmed = text::trim(id).substr(0, 128);
  std::string out;
  out.reserve(trimmed.size() * 3);
  // Unsigned, so that bytes above 127 give indexes from 0 to 15 into the digits; "a/b" becomes
  // "a%2Fb".
  for (unsigned char c : trimmed) {
    if (text::is_ascii_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// The segment comes with its leading slash, ready to append to a path: "a b" gives "/a%20b". An id
// of nothing but trimmed whitespace counts as empty.
Result<std::string> id_segment(std::string_view id) {
  std::string encoded = encode_path_segment(id);
  if (encoded.empty()) return fail(std::string(kEmptyIdText), "empty id in a request path");
  // "." and ".." are dot segments: URL normalisation removes them, and the request would go to
  // the parent path instead.
  if (encoded == "." || encoded == "..")
    return fail(std::string(kEmptyIdText), "dot segment id in a request path");
  return "/" + encoded;
}

}  // namespace halvolauncher::base::encoding
