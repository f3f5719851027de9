#pragma once

// Remote images: which addresses may be fetched, the per-user disk cache (one file per address,
// named by the SHA-256 of the address, fresh for seven days, pruned to 200 MiB), the download
// with its size cap, and the picture header check that plans a decode before any pixel is read
// (format, size, drawn size, memory). Decoding needs Qt's image readers and lives with the image
// handlers.
//
// Blocking: fetch() and prune_cache() do network and file work; call them on the runtime's
// blocking pool. Several fetches may run at once, also of one address: each stores the bytes
// through its own temporary file renamed over the cache file, so a reader never sees a torn file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/http.h"

namespace halvolauncher::core::media::remote_image {

namespace texts {
inline constexpr const char* not_allowed = "URL de imagem não permitida";
inline constexpr const char* download_failed = "download falhou";
inline constexpr const char* too_large = "imagem grande demais";
inline constexpr const char* interrupted = "download interrompido";
inline constexpr const char* invalid = "imagem inválida";
}  // namespace texts

inline constexpr std::size_t kMinUrlBytes = 8;
inline constexpr std::size_t kMaxUrlBytes = 2048;
inline constexpr std::chrono::seconds kFreshness{604'800};
inline constexpr std::uint64_t kMaxDownloadBytes = 10'485'760;
inline constexpr std::uint64_t kMaxCacheBytes = 209'715'200;
inline constexpr std::chrono::seconds kHttpTimeout{30};
// Limits of the decoder (applied by the image handlers' decode).
inline constexpr int kMaxDimension = 8192;
inline constexpr int kDecoderMemoryMiB = 256;
inline constexpr std::uint64_t kMaxDecodeBytes = std::uint64_t{kDecoderMemoryMiB} << 20;
// The decoder memory of a picture drawn small (thumbnails, icons, avatars): 4,096 x 4,096 px.
inline constexpr std::uint64_t kSmallPictureDecodeBytes = std::uint64_t{4096} * 4096 * 4;

enum class PictureFormat { png, jpeg, webp };

// What a picture's first bytes tell.
struct PictureHeader {
  PictureFormat format = PictureFormat::png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The reader produces the picture at a smaller size while it reads (PNG rows scaled as they
  // come, JPEG scaled in its DCT), holding no buffer of the whole picture besides `whole_bytes`.
  bool scaled_read = false;
  // Bytes the reader holds for the whole picture whatever the drawn size: every pixel (WebP,
  // interlaced or 16-bit PNG), a progressive JPEG's coefficients, none for the others.
  std::uint64_t whole_bytes = 0;
};

// The format from the signature (PNG, JPEG or WebP; never from an address or a header of the
// answer) and the size and layout from the format's own header: PNG's IHDR, JPEG's frame header
// (markers walked up to the first SOFn), WebP's VP8, VP8L or VP8X chunk. Reads nothing else.
// Errors: texts::invalid with the cause.
base::Result<PictureHeader> read_picture_header(std::string_view bytes);

// How a requested size bounds a picture: by the width alone (height 0), covered (a view that
// fills the box crops it: the smallest size that still covers it, the other side rounded up), or
// fitted inside the box (the other side rounded down). Aspect kept, never enlarged, at least 1.
enum class BoxRule { cover, fit };

struct DecodePlan {
  PictureHeader header;
  std::uint32_t width = 0;  // the drawn size the decode produces
  std::uint32_t height = 0;
  // The reader is given the drawn size (header.scaled_read, and the picture is not small: PNG's
  // rows scaled as read cost more time than reading a small picture whole and scaling it).
  bool read_at_drawn_size = false;
  // A picture read whole and larger than drawn is scaled row by row (the picture is large), not
  // by Qt's smooth scaling, which first makes a 32-bit copy of the whole picture.
  bool scale_by_rows = false;
  // The most memory the decode holds at once: the reader's buffers and the result with its
  // conversion to RGBA.
  std::uint64_t bytes = 0;
};

// Pictures of at most this many bytes at 4 a pixel (512 x 512) are read whole and scaled
// smoothly: quicker than scaling while reading, and small whatever the reader does.
inline constexpr std::uint64_t kSmallWholeBytes = std::uint64_t{1} << 20;

// The picture header check: reads the header, refuses a picture above kMaxDimension either way
// and a decode that would hold more than `max_bytes` (at most kMaxDecodeBytes are ever allowed),
// and gives the drawn size for `width` x `height` (height 0: the width alone) under `rule`.
// Errors: texts::invalid with the cause.
base::Result<DecodePlan> plan_decode(std::string_view bytes, std::uint32_t width,
                                     std::uint32_t height, BoxRule rule,
                                     std::uint64_t max_bytes = kMaxDecodeBytes);

// 8 to 2,048 bytes, starting with "https://" exactly, and no Unicode white space anywhere.
bool is_allowed_url(std::string_view url);

// The same length and white-space rules with plain "http://" to a loopback host (the local
// backend): allowed only where the caller serves its own loopback backend's files.
bool is_loopback_http_url(std::string_view url);

// <program cache>/images, else "halvolauncher-images" in the temporary folder. Not created here.
std::filesystem::path cache_dir();

// The cache file of an address in `dir`: the lower-case hex SHA-256 of the address's bytes.
std::filesystem::path cache_file_path(const std::filesystem::path& dir, std::string_view url);

// The options of the image HTTP client: a 30 s total time-out, no user agent, no credentials.
http::ClientOptions client_options();

struct FetchOptions {
  std::filesystem::path cache_dir;
  // Also accept is_loopback_http_url() addresses (avatars of a loopback backend).
  bool allow_loopback_http = false;
};

// The image's bytes: the cache file when it is younger than seven days (no request), else a GET
// of at most 10 MiB (declared or received) whose bytes are then stored in the cache; a failure
// to store is ignored. Errors: texts::not_allowed (nothing touched), download_failed,
// "HTTP <status text>", too_large, interrupted; the cause carries the HTTP client's failure.
base::Result<std::string> fetch(const http::Client& client, std::string_view url,
                                const FetchOptions& options);

// Deletes the oldest regular files of `dir` (temporary files included) until their total is at
// most `limit` bytes; a file that cannot be deleted is skipped. Never fails visibly.
void prune_cache(const std::filesystem::path& dir, std::uint64_t limit = kMaxCacheBytes);

}  // namespace halvolauncher::core::media::remote_image
