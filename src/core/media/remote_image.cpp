#include "core/media/remote_image.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "base/encoding.h"
#include "base/text.h"
#include "core/content_crypto/digest.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::media::remote_image {

namespace fs = std::filesystem;

namespace {

bool has_allowed_shape(std::string_view url) {
  return url.size() >= kMinUrlBytes && url.size() <= kMaxUrlBytes &&
         !base::text::contains_white_space(url);
}

// The host of an "http://" address: up to the port, path, query or fragment; brackets kept.
std::string_view http_host(std::string_view url) {
  std::string_view rest = url.substr(7);
  if (rest.starts_with("[")) {
    auto close = rest.find(']');
    return close == std::string_view::npos ? std::string_view() : rest.substr(0, close + 1);
  }
  return rest.substr(0, rest.find_first_of(":/?#"));
}

std::optional<std::uint64_t> declared_length(const http::Response& response) {
  auto value = response.headers.get("content-length");
  if (!value) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

bool is_fresh(const fs::path& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  auto now = fs::file_time_type::clock::now();
  if (now < written) return false;
  return now - written < kFreshness;
}

void store(const fs::path& dir, const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return;
  // Each store writes its own uniquely named temporary file, so overlapping fetches of one
  // address never interleave their bytes; the last rename wins.
  (void)platform::atomic_file::write_atomic(file, bytes, 0644);
}

}  // namespace

bool is_allowed_url(std::string_view url) {
  return has_allowed_shape(url) && url.starts_with("https://");
}

bool is_loopback_http_url(std::string_view url) {
  return has_allowed_shape(url) && url.starts_with("http://") &&
         http::is_loopback_host(http_host(url));
}

fs::path cache_dir() {
  if (auto dirs = platform::dirs::program()) return dirs->cache_dir / "images";
  return platform::dirs::temp() / "halvolauncher-images";
}

fs::path cache_file_path(const fs::path& dir, std::string_view url) {
  content_crypto::Sha256 sha;
  sha.update(url.data(), url.size());
  auto digest = sha.finish();
  return dir / base::encoding::to_hex(digest);
}

http::ClientOptions client_options() {
  http::ClientOptions options;
  options.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kHttpTimeout);
  options.max_body_bytes = kMaxDownloadBytes;
  return options;
}

base::Result<std::string> fetch(const http::Client& client, std::string_view url,
                                const FetchOptions& options) {
  if (!is_allowed_url(url) && !(options.allow_loopback_http && is_loopback_http_url(url)))
    return base::fail(texts::not_allowed);

  const fs::path file = cache_file_path(options.cache_dir, url);
  // A cache file that is not a regular file of at most a download's size (a link, a folder, a
  // FIFO, one that cannot be read) is no copy: the picture is downloaded again.
  auto cached = platform::whole_file::read(file, kMaxDownloadBytes);
  if (cached && is_fresh(file)) return std::move(*cached);

  http::Request request;
  request.url = std::string(url);
  request.max_body_bytes = kMaxDownloadBytes;
  auto response = client.send(std::move(request));
  if (!response) return base::fail(texts::download_failed, response.error());
  if (!response->success()) return base::fail("HTTP " + http::status_text(response->status));
  if (auto length = declared_length(*response); length && *length > kMaxDownloadBytes)
    return base::fail(texts::too_large);
  if (!response->body) {
    // The client ends a body that outgrows max_body_bytes with its size-limit cause.
    const auto& causes = response->body.error().causes();
    bool over_limit = std::any_of(causes.begin(), causes.end(), [](const std::string& c) {
      return c.starts_with("response body exceeds the limit");
    });
    if (over_limit) return base::fail(texts::too_large);
    return base::fail(texts::interrupted, response->body.error());
  }
  std::string bytes = std::move(*response->body);
  store(options.cache_dir, file, bytes);
  return bytes;
}

void prune_cache(const fs::path& dir, std::uint64_t limit) {
  struct Entry {
    fs::path path;
    std::uint64_t size;
    fs::file_time_type written;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e;
    if (!it->is_regular_file(e) || it->is_symlink(e) || e) continue;
    auto size = it->file_size(e);
    if (e) continue;
    auto written = it->last_write_time(e);
    if (e) continue;
    entries.push_back({it->path(), size, written});
  }
  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.size;
  if (total <= limit) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.written < b.written; });
  for (const auto& e : entries) {
    if (total <= limit) break;
    std::error_code rm;
    if (fs::remove(e.path, rm) && !rm) total -= e.size;
  }
}

namespace {

base::Result<PictureHeader> bad_header(std::string cause) {
  return base::fail(texts::invalid, std::move(cause));
}

std::uint32_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) << 8 |
                                    static_cast<unsigned char>(b[at + 1]));
}
std::uint32_t be32(std::string_view b, std::size_t at) {
  return be16(b, at) << 16 | be16(b, at + 2);
}
std::uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t at) {
  return le16(b, at) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16;
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

base::Result<PictureHeader> png_header(std::string_view b) {
  // Signature, then the IHDR chunk: length 13, "IHDR", width, height, bit depth, colour type,
  // compression, filter, interlace.
  if (b.size() < 8 + 8 + 13) return bad_header("PNG header cut short");
  if (be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return bad_header("PNG without IHDR");
  PictureHeader h{PictureFormat::png, be32(b, 16), be32(b, 20)};
  if (h.width == 0 || h.height == 0 || h.width > 0x7fffffffu || h.height > 0x7fffffffu)
    return bad_header("PNG size out of range");
  const auto depth = static_cast<unsigned char>(b[24]);
  const auto colour = static_cast<unsigned char>(b[25]);
  const auto interlace = static_cast<unsigned char>(b[28]);
  if (interlace > 1) return bad_header("PNG interlace method unknown");
  // 8-bit colour (RGB, grey with alpha, RGBA) is read as 32-bit rows scaled as they come; the
  // rest is read whole: interlaced pictures at 4 bytes a pixel, 16-bit ones at 8, grey and
  // palette pictures (read as 8-bit grey or indexed) at 1.
  const bool grey_or_palette = colour == 0 || colour == 3;
  h.scaled_read = interlace == 0 && depth <= 8 && !grey_or_palette;
  if (!h.scaled_read) {
    const std::uint64_t pixel_bytes = depth == 16 ? 8 : grey_or_palette ? 1 : 4;
    h.whole_bytes = std::uint64_t{h.width} * h.height * pixel_bytes;
  }
  return h;
}

bool is_frame_marker(unsigned m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

base::Result<PictureHeader> jpeg_header(std::string_view b) {
  std::size_t at = 2;
  while (true) {
    // Stray bytes before a marker are skipped, as the decoder skips them.
    while (at < b.size() && static_cast<unsigned char>(b[at]) != 0xFF) ++at;
    while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;
    if (at >= b.size()) return bad_header("JPEG cut short");
    const unsigned marker = static_cast<unsigned char>(b[at++]);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return bad_header("JPEG without a frame header");
    if (at + 2 > b.size()) return bad_header("JPEG cut short");
    const std::size_t length = be16(b, at);
    if (length < 2 || at + length > b.size()) return bad_header("JPEG segment cut short");
    if (!is_frame_marker(marker)) {
      at += length;
      continue;
    }
    // Precision, height, width, components, then per component: id, sampling (H << 4 | V), table.
    if (length < 8) return bad_header("JPEG frame header cut short");
    const std::size_t components = static_cast<unsigned char>(b[at + 7]);
    if (components < 1 || components > 4 || length < 8 + 3 * components)
      return bad_header("JPEG components out of range");
    PictureHeader h{PictureFormat::jpeg, be16(b, at + 5), be16(b, at + 3)};
    if (h.width == 0 || h.height == 0) return bad_header("JPEG size not in the frame header");
    unsigned h_max = 1, v_max = 1;
    for (std::size_t c = 0; c < components; ++c) {
      const auto sampling = static_cast<unsigned char>(b[at + 8 + 3 * c + 1]);
      const unsigned hs = sampling >> 4, vs = sampling & 15;
      if (hs < 1 || hs > 4 || vs < 1 || vs > 4) return bad_header("JPEG sampling out of range");
      h_max = std::max(h_max, hs);
      v_max = std::max(v_max, vs);
    }
    // Sequential frames decode scaled in the DCT; progressive and hierarchical ones keep every
    // coefficient of the picture (8 x 8 blocks of 2-byte values, per component).
    h.scaled_read = marker == 0xC0 || marker == 0xC1;
    if (!h.scaled_read) {
      for (std::size_t c = 0; c < components; ++c) {
        const auto sampling = static_cast<unsigned char>(b[at + 8 + 3 * c + 1]);
        const unsigned hs = sampling >> 4, vs = sampling & 15;
        const std::uint64_t cols = ceil_div(ceil_div(std::uint64_t{h.width} * hs, h_max), 8);
        const std::uint64_t rows = ceil_div(ceil_div(std::uint64_t{h.height} * vs, v_max), 8);
        h.whole_bytes += ceil_div(cols, hs) * hs * ceil_div(rows, vs) * vs * 64 * 2;
      }
    }
    return h;
  }
}

base::Result<PictureHeader> webp_header(std::string_view b) {
  // "RIFF", size, "WEBP", then the first chunk: four-character code, size, payload.
  if (b.size() < 20 + 10) return bad_header("WebP header cut short");
  const std::string_view chunk = b.substr(12, 4);
  PictureHeader h{PictureFormat::webp};
  if (chunk == "VP8 ") {
    // Frame tag (3 bytes, key frame when bit 0 is clear), start code, 14-bit width and height.
    if ((static_cast<unsigned char>(b[20]) & 1) != 0 || b.substr(23, 3) != "\x9d\x01\x2a")
      return bad_header("WebP VP8 key frame expected");
    h.width = le16(b, 26) & 0x3fff;
    h.height = le16(b, 28) & 0x3fff;
  } else if (chunk == "VP8L") {
    if (static_cast<unsigned char>(b[20]) != 0x2f) return bad_header("WebP VP8L signature");
    const std::uint32_t bits = le32(b, 21);
    h.width = (bits & 0x3fff) + 1;
    h.height = ((bits >> 14) & 0x3fff) + 1;
  } else if (chunk == "VP8X") {
    h.width = le24(b, 24) + 1;
    h.height = le24(b, 27) + 1;
  } else {
    return bad_header("WebP chunk unknown");
  }
  if (h.width == 0 || h.height == 0) return bad_header("WebP size out of range");
  h.whole_bytes = std::uint64_t{h.width} * h.height * 4;  // always decoded whole
  return h;
}

// The drawn size of a `w` x `h` picture for the request (see BoxRule).
std::pair<std::uint64_t, std::uint64_t> drawn_size(std::uint64_t w, std::uint64_t h,
                                                   std::uint64_t box_w, std::uint64_t box_h,
                                                   BoxRule rule) {
  if (box_h == 0) {
    if (w <= box_w) return {w, h};
    return {box_w, std::max<std::uint64_t>(1, box_w * h / w)};
  }
  if (rule == BoxRule::cover) {
    std::uint64_t out_w = box_w, out_h = box_h;
    if (w * box_h >= h * box_w)
      out_w = std::max(box_w, ceil_div(w * box_h, h));
    else
      out_h = std::max(box_h, ceil_div(h * box_w, w));
    if (out_w >= w || out_h >= h) return {w, h};
    return {out_w, out_h};
  }
  if (h > box_h && h * box_w >= w * box_h)  // the height is the tighter side of the box
    return {std::max<std::uint64_t>(1, box_h * w / h), box_h};
  if (w > box_w) return {box_w, std::max<std::uint64_t>(1, box_w * h / w)};
  return {w, h};
}

}  // namespace

base::Result<PictureHeader> read_picture_header(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return png_header(bytes);
  if (bytes.starts_with("\xFF\xD8")) return jpeg_header(bytes);
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return webp_header(bytes);
  return bad_header("formato de imagem desconhecido");
}

base::Result<DecodePlan> plan_decode(std::string_view bytes, std::uint32_t width,
                                     std::uint32_t height, BoxRule rule, std::uint64_t max_bytes) {
  if (width == 0) return base::fail(texts::invalid, "requested width 0");
  auto header = read_picture_header(bytes);
  if (!header) return std::unexpected(header.error());
  const std::uint64_t w = header->width, h = header->height;
  if (w > kMaxDimension || h > kMaxDimension)
    return base::fail(texts::invalid, "image of " + std::to_string(w) + " x " + std::to_string(h) +
                                          " px is above " + std::to_string(kMaxDimension) + " px");
  const auto [out_w, out_h] = drawn_size(w, h, width, height, rule);
  DecodePlan plan{*header, static_cast<std::uint32_t>(out_w), static_cast<std::uint32_t>(out_h)};
  const bool scaled = out_w != w || out_h != h;
  const std::uint64_t pixels_32 = w * h * 4;
  const bool small = pixels_32 <= kSmallWholeBytes;
  plan.read_at_drawn_size =
      header->scaled_read && scaled && (header->format == PictureFormat::jpeg || !small);
  plan.scale_by_rows = !plan.read_at_drawn_size && scaled && !small;
  // The result and its RGBA copy, and what the reader holds: a JPEG scaled in its DCT first
  // comes out at the next eighth at or above the drawn size (its pixels, and their conversion
  // to 32 bits for grey or CMYK); a PNG scaled as read holds rows; a picture read whole holds
  // it, and for smooth scaling a 32-bit copy of it.
  const std::uint64_t result = out_w * out_h * 4;
  plan.bytes = header->whole_bytes + 2 * result;
  if (plan.read_at_drawn_size && header->format == PictureFormat::jpeg) {
    plan.bytes += std::min(w, out_w + w / 8 + 1) * std::min(h, out_h + h / 8 + 1) * 8;
  } else if (plan.read_at_drawn_size) {
    plan.bytes += w * 16;
  } else {
    if (header->whole_bytes == 0) plan.bytes += pixels_32;  // read whole as 32-bit
    if (scaled && !plan.scale_by_rows) plan.bytes += pixels_32;
  }
  const std::uint64_t allowed = std::min(max_bytes, kMaxDecodeBytes);
  if (plan.bytes > allowed)
    return base::fail(texts::invalid, "decoding " + std::to_string(w) + " x " + std::to_string(h) +
                                          " px needs " + std::to_string(plan.bytes >> 20) +
                                          " MiB, above the " + std::to_string(allowed >> 20) +
                                          " MiB allowed");
  return plan;
}

}  // namespace halvolauncher::core::media::remote_image
