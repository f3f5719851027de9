#pragma once

// PNG files written by hand for the picture tests: Qt's own writer holds the whole picture (a
// quarter of a GiB at 8,000 x 8,000) and never interlaces.
//   flat_png      a picture of one colour of any size (RGB, RGBA, grey or palette), interlaced
//                 or not, in a few MiB of memory and about 1.3 MiB of file at 8,000 x 8,000 (a
//                 deflate stream of runs written directly);
//   interlaced_png  any small picture, Adam7-interlaced, 8-bit RGBA.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <string>

namespace halvotest::png {

inline std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

inline void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

inline void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  out += body;
  put_be32(out, crc32(body));
}

// Signature and IHDR: 8-bit, the colour type given (2 RGB, 6 RGBA), the interlace method given.
inline std::string head(std::uint32_t w, std::uint32_t h, int colour_type, bool interlaced) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr += std::string{'\x08', static_cast<char>(colour_type), '\0', '\0',
                      static_cast<char>(interlaced ? 1 : 0)};
  put_chunk(out, "IHDR", ihdr);
  return out;
}

// A deflate stream of fixed Huffman codes, written bit by bit, with the zlib frame around it.
class FixedDeflate {
 public:
  FixedDeflate() {
    out_ = std::string("\x78\x01", 2);
    bits(1, 1);  // the final block
    bits(1, 2);  // fixed codes
  }
  void literal(unsigned char v) {
    if (v < 144)
      code(0x30u + v, 8);
    else
      code(0x190u + (v - 144u), 9);
    adler(v, 1);
  }
  // `n` zero bytes after a zero byte: copies of 258 from one byte back, the rest as literals.
  void zeros_after_zero(std::uint64_t n) {
    adler(0, n);
    for (; n >= 258; n -= 258) {
      code(0xc5, 8);  // length symbol 285: 258
      code(0, 5);     // distance 1
    }
    for (; n > 0; --n) code(0x30, 8);
  }
  std::string finish() {
    code(0, 7);  // end of block
    if (used_ > 0) out_.push_back(static_cast<char>(acc_));
    put_be32(out_, b_ << 16 | a_);
    return out_;
  }

 private:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) push((value >> i) & 1);
  }
  void code(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) push((value >> i) & 1);
  }
  void push(std::uint32_t bit) {
    acc_ |= bit << used_;
    if (++used_ == 8) {
      out_.push_back(static_cast<char>(acc_));
      acc_ = 0;
      used_ = 0;
    }
  }
  void adler(unsigned char v, std::uint64_t times) {
    constexpr std::uint64_t mod = 65521;
    if (v == 0) {
      b_ = static_cast<std::uint32_t>((b_ + (times % mod) * a_) % mod);
      return;
    }
    for (std::uint64_t i = 0; i < times; ++i) {
      a_ = static_cast<std::uint32_t>((a_ + v) % mod);
      b_ = static_cast<std::uint32_t>((b_ + a_) % mod);
    }
  }
  std::string out_;
  std::uint32_t acc_ = 0;
  int used_ = 0;
  std::uint32_t a_ = 1, b_ = 0;
};

// How a flat picture is stored: RGB or RGBA (by the colour's alpha), 8-bit grey, or a palette.
enum class Flat { colour, grey, palette };

// One colour, interlaced (Adam7) or not: the first row of each pass filtered "Sub", the others
// "Up", so that every byte after its first pixel is 0. Grey takes the colour's red; a palette
// holds the colour (and its alpha) as its only entry.
inline std::string flat_png(std::uint32_t w, std::uint32_t h, QColor colour,
                            bool interlaced = false, Flat kind = Flat::colour) {
  const bool alpha = colour.alpha() != 255;
  std::string pixel;
  int colour_type = 0;
  std::string extra;
  switch (kind) {
    case Flat::colour:
      pixel = {static_cast<char>(colour.red()), static_cast<char>(colour.green()),
               static_cast<char>(colour.blue())};
      if (alpha) pixel += static_cast<char>(colour.alpha());
      colour_type = alpha ? 6 : 2;
      break;
    case Flat::grey:
      pixel = {static_cast<char>(colour.red())};
      colour_type = 0;
      break;
    case Flat::palette:
      pixel = {'\0'};
      colour_type = 3;
      put_chunk(extra, "PLTE",
                std::string{static_cast<char>(colour.red()), static_cast<char>(colour.green()),
                            static_cast<char>(colour.blue())});
      if (alpha) put_chunk(extra, "tRNS", std::string(1, static_cast<char>(colour.alpha())));
      break;
  }
  const std::uint64_t channels = pixel.size();
  FixedDeflate z;
  const auto pass = [&](std::uint64_t pw, std::uint64_t ph) {
    if (pw == 0 || ph == 0) return;
    z.literal(1);
    for (char v : pixel) z.literal(static_cast<unsigned char>(v));
    if (pw > 1) {
      z.literal(0);
      z.zeros_after_zero((pw - 1) * channels - 1);
    }
    for (std::uint64_t y = 1; y < ph; ++y) {
      z.literal(2);
      z.literal(0);
      z.zeros_after_zero(pw * channels - 1);
    }
  };
  if (!interlaced) {
    pass(w, h);
  } else {
    constexpr std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes)
      pass(w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0,
           h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0);
  }
  std::string out = head(w, h, colour_type, interlaced);
  out += extra;
  put_chunk(out, "IDAT", z.finish());
  put_chunk(out, "IEND", "");
  return out;
}

// `image` Adam7-interlaced as 8-bit RGBA (not premultiplied).
inline std::string interlaced_png(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  struct Pass {
    int x0, y0, dx, dy;
  };
  constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  QByteArray raw;
  for (const auto& p : passes) {
    if (p.x0 >= rgba.width() || p.y0 >= rgba.height()) continue;
    for (int y = p.y0; y < rgba.height(); y += p.dy) {
      raw.append('\0');
      const auto* line = reinterpret_cast<const char*>(rgba.constScanLine(y));
      for (int x = p.x0; x < rgba.width(); x += p.dx) raw.append(line + 4 * x, 4);
    }
  }
  const QByteArray framed = qCompress(raw);  // a 4-byte length, then the zlib stream
  std::string out = head(static_cast<std::uint32_t>(rgba.width()),
                         static_cast<std::uint32_t>(rgba.height()), 6, true);
  put_chunk(out, "IDAT", std::string_view(framed.constData() + 4, framed.size() - 4));
  put_chunk(out, "IEND", "");
  return out;
}

}  // namespace halvotest::png
