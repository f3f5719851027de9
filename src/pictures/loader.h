#pragma once

// The loader of remote pictures, on the UI thread: it forms the key "<width>|<url>", shows a
// picture of the memory cache at once, or queues a waiter on the key and, for a new key, starts
// one load on the runtime's blocking pool (download through the disk cache, decode at the drawn
// size within the decoder budget of its use, decode_budget); the result comes back to the UI
// thread, where the cache keeps it and each waiter shows it. Failures are logged at debug level
// and show nothing. Where a picture goes is the waiter's business.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/http.h"
#include "core/runtime.h"
#include "pictures/memory_cache.h"

namespace halvolauncher::pictures {

// Decode widths by use. Icons (kIconWidth) are decoded into a kIconWidth square.
inline constexpr std::uint32_t kAvatarWidth = 256;
inline constexpr std::uint32_t kBannerWidth = 1280;
inline constexpr std::uint32_t kThumbnailWidth = 640;
inline constexpr std::uint32_t kCoverWidth = 600;
inline constexpr std::uint32_t kLogoWidth = 900;
inline constexpr std::uint32_t kTrailerWidth = 1280;
inline constexpr std::uint32_t kIconWidth = 128;
inline constexpr std::uint32_t kScreenshotWidth = 1280;
inline constexpr std::uint32_t kLibraryArtWidth = 1920;

// A decode size: a width alone (height 0), or a box that the picture is scaled down to cover, as
// the views that show it fill their frame with it (decode).
struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The decoder memory of a picture drawn at `size`: pictures drawn at most kThumbnailWidth px
// each way (thumbnails, covers, icons, avatars, the store home's frames) get the small budget
// (core::media::remote_image::kSmallPictureDecodeBytes), larger ones the decoder's whole limit.
std::uint64_t decode_budget(PictureSize size);

// Loads downloading or decoding at once; later loads wait their turn in request order.
inline constexpr std::size_t kMaxConcurrentLoads = 8;
// A picture refused for its size (a download above the cap, a decode above the limits of its
// drawn size) is not loaded again during the run; at most this many refusals are remembered
// (past them the memory starts afresh).
inline constexpr std::size_t kMaxRefused = 4096;

struct LoaderSettings {
  // The image HTTP client (core::media::remote_image::client_options(); tests add their CA).
  core::http::ClientOptions client;
  // The disk cache (core::media::remote_image::cache_dir() when empty).
  std::filesystem::path cache_dir;
  std::size_t memory_limit_bytes = kDefaultMemoryLimitBytes;
};

// Starts core::media::remote_image::prune_cache on the blocking pool; nothing waits for it.
void spawn_cache_prune(core::runtime::Runtime& runtime, std::filesystem::path cache_dir = {});

struct LoaderState;

// The loads and their memory cache. UI thread.
class Loader {
 public:
  Loader();
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Gives the loads their runtime and settings (a second call replaces the settings and keeps
  // the cached pictures). The runtime must outlive every load.
  void install(core::runtime::Runtime& runtime, LoaderSettings settings);
  // Stops starting loads (those waiting are dropped).
  void uninstall();

  // Shows a cached picture through `waiter` at once, or queues it on the key and starts the load
  // when the key is new. False when nothing loads (not installed, width 0, a picture refused for
  // its size earlier in the run) or the address is refused (https only; plain http from a
  // loopback host with `allow_loopback_http`).
  bool load(const std::string& url, PictureSize size, Waiter waiter, bool allow_loopback_http);

  // The hand-back of a load: completes the key's cache entry.
  void complete(const std::string& key, std::optional<QImage> image);

  ImageMemoryCache& cache();

 private:
  // Shared with the loads in flight, which hold it weakly.
  std::shared_ptr<LoaderState> state_;
};

}  // namespace halvolauncher::pictures
