#include "pictures/loader.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

#include "core/logging/logging.h"
#include "core/media/remote_image.h"
#include "pictures/decode.h"
#include "ui/post.h"

namespace halvolauncher::pictures {

namespace {

namespace fs = std::filesystem;
namespace core_image = core::media::remote_image;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::images"};

struct LoadJob {
  std::string url;
  PictureSize size;
  std::string key;
  bool allow_loopback_http;
};

}  // namespace

struct LoaderState : std::enable_shared_from_this<LoaderState> {
  core::runtime::Runtime* runtime = nullptr;
  LoaderSettings settings;
  std::optional<core::http::Client> client;  // built by the first load
  ImageMemoryCache cache;
  std::deque<LoadJob> waiting;  // loads not started yet, oldest first
  std::size_t running = 0;
  // Pictures refused for their size during this run, which a new view does not fetch again:
  // addresses whose download is above the cap (any width), keys whose decode is above the
  // limits. Forgotten whole past kMaxRefused entries.
  std::unordered_set<std::string> refused_urls;
  std::unordered_set<std::string> refused_keys;
};

namespace {

void pump_loads(LoaderState& l);

// Blocking pool: download with a copy of the loaders' client, decode, then hand the result back
// to the UI thread, where the next waiting load starts.
// What a load refused for the picture's size.
enum class SizeRefusal { none, download, decode };

void remember(std::unordered_set<std::string>& refused, const std::string& what) {
  if (refused.size() >= kMaxRefused) refused.clear();
  refused.insert(what);
}

void run_job(LoaderState& l, LoadJob job, core_image::FetchOptions options) {
  l.runtime->spawn_blocking([weak = l.weak_from_this(), client = *l.client, job = std::move(job),
                             options = std::move(options)] {
    std::optional<QImage> image;
    SizeRefusal refusal = SizeRefusal::none;
    auto fetched = core_image::fetch(client, job.url, options);
    if (fetched) {
      // Icons fill square slots: a tall one is fitted into the square, not only to the width.
      const bool icon = job.size.height == 0 && job.size.width == kIconWidth;
      const std::uint64_t budget = decode_budget(job.size);
      auto decoded = icon ? decode_within(*fetched, kIconWidth, kIconWidth, budget)
                          : decode(*fetched, job.size.width, job.size.height, budget);
      if (decoded) {
        image = std::move(*decoded);
      } else {
        kLogger.debug("Image not loaded: " + decoded.error().chain(), {{"url", job.url}});
        // A readable header whose plan is refused: the picture is above the size or memory
        // limits of this use, whatever fetching it again gives.
        auto plan = icon ? core_image::plan_decode(*fetched, kIconWidth, kIconWidth,
                                                   core_image::BoxRule::fit, budget)
                         : core_image::plan_decode(*fetched, job.size.width, job.size.height,
                                                   core_image::BoxRule::cover, budget);
        if (!plan && core_image::read_picture_header(*fetched)) refusal = SizeRefusal::decode;
      }
    } else {
      kLogger.debug("Image not loaded: " + fetched.error().chain(), {{"url", job.url}});
      if (fetched.error().message() == core_image::texts::too_large)
        refusal = SizeRefusal::download;
    }
    ui::post([weak, job = std::move(job), image = std::move(image), refusal]() mutable {
      auto l = weak.lock();
      if (!l) return;
      --l->running;
      if (refusal == SizeRefusal::download) remember(l->refused_urls, job.url);
      if (refusal == SizeRefusal::decode) remember(l->refused_keys, job.key);
      l->cache.complete(job.key, std::move(image));
      pump_loads(*l);
    });
  });
}

// Starts waiting loads while fewer than kMaxConcurrentLoads run, so a whole catalog's pictures
// never become hundreds of threads and downloads at once.
void pump_loads(LoaderState& l) {
  while (l.runtime != nullptr && l.running < kMaxConcurrentLoads && !l.waiting.empty()) {
    LoadJob job = std::move(l.waiting.front());
    l.waiting.pop_front();
    if (!l.client) l.client.emplace(l.settings.client);
    core_image::FetchOptions options{
        .cache_dir = l.settings.cache_dir.empty() ? core_image::cache_dir() : l.settings.cache_dir,
        .allow_loopback_http = job.allow_loopback_http};
    ++l.running;
    run_job(l, std::move(job), std::move(options));
  }
}

void run_load(LoaderState& l, std::string url, PictureSize size, std::string key,
              bool allow_loopback_http) {
  l.waiting.push_back({std::move(url), size, std::move(key), allow_loopback_http});
  pump_loads(l);
}

}  // namespace

std::uint64_t decode_budget(PictureSize size) {
  return std::max(size.width, size.height) <= kThumbnailWidth ? core_image::kSmallPictureDecodeBytes
                                                              : core_image::kMaxDecodeBytes;
}

void spawn_cache_prune(core::runtime::Runtime& runtime, fs::path cache_dir) {
  runtime.spawn_blocking([dir = std::move(cache_dir)] {
    core_image::prune_cache(dir.empty() ? core_image::cache_dir() : dir);
  });
}

Loader::Loader() : state_(std::make_shared<LoaderState>()) {}

Loader::~Loader() = default;

void Loader::install(core::runtime::Runtime& runtime, LoaderSettings settings) {
  auto& l = *state_;
  l.runtime = &runtime;
  l.client.reset();
  l.cache.set_limit(settings.memory_limit_bytes);
  l.settings = std::move(settings);
}

void Loader::uninstall() {
  state_->runtime = nullptr;
  state_->waiting.clear();
}

bool Loader::load(const std::string& url, PictureSize size, Waiter waiter,
                  bool allow_loopback_http) {
  auto& l = *state_;
  if (!l.runtime || size.width == 0) return false;
  if (!core_image::is_allowed_url(url) &&
      !(allow_loopback_http && core_image::is_loopback_http_url(url)))
    return false;
  const std::string key = cache_key(size.width, size.height, url);
  if (l.refused_urls.contains(url) || l.refused_keys.contains(key)) return false;
  if (auto hit = l.cache.find(key)) {
    waiter(*hit);
    return true;
  }
  if (l.cache.add_waiter(key, std::move(waiter))) run_load(l, url, size, key, allow_loopback_http);
  return true;
}

void Loader::complete(const std::string& key, std::optional<QImage> image) {
  state_->cache.complete(key, std::move(image));
}

ImageMemoryCache& Loader::cache() { return state_->cache; }

}  // namespace halvolauncher::pictures
