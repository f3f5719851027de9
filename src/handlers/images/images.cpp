/*
 * Routes remote pictures from one shared loader into the windows, and decides which addresses may
 * load and at what size. A finished store picture is written to the store rows and records first,
 * and the library then refreshes from them. install() gives the loader its runtime and lets views
 * ask it for pictures; uninstall() detaches both. set_api_base() has to run before avatars are
 * requested, since without a base their addresses are refused, while store and library pictures
 * lose only plain http from a loopback host.
 */
#include "handlers/images/images.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/media/remote_image.h"
#include "handlers/library/pictures.h"
#include "ui/frame.h"
#include "ui/remote_picture.h"
#include "ui/windows/library_area.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::images {

namespace {

namespace core_image = core::media::remote_image;

// Removes the whole run of slashes, so "a//" becomes "a" and "/" becomes empty. The result is a
// view into the caller's text and must not outlive it.
std::string_view without_trailing_slashes(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// The base is the local backend over plain http.
bool is_loopback_http_base(std::string_view base) {
  // The base is kept without a trailing slash, so one is put back to give the check a URL with a
  // path.
  return core_image::is_loopback_http_url(std::string(base) + "/");
}

}  // namespace

// Destruction runs in reverse order of declaration, so `library` and `store`, both built on
// `loader`, go before it. Keep the loader first.
struct PicturesState {
  pictures::Loader loader;
  Settings settings;
  std::shared_ptr<store::StorePictures> store;
  std::unique_ptr<library::LibraryPictures> library;
  // api_base() may be called off the UI thread, so reads and the single write of the base take
  // this lock.
  mutable std::mutex api_base_mu;
  std::optional<std::string> api_base;  // set once

  // Returns a copy, so callers work on the base after the lock is released.
  std::optional<std::string> api_base_of() const {
    std::lock_guard lock(api_base_mu);
    return api_base;
  }

  // Store and library pictures over plain http come only from a loopback host, and only while
  // the API base is the local backend over plain http (as its catalog addresses are).
  bool local_backend_pictures() const {
    auto base = api_base_of();
    return base && is_loopback_http_base(*base);
  }

  // The address rules of both avatar loaders; true with whether plain loopback http is allowed.
  std::optional<bool> avatar_address(const std::string& url) const {
    // Three outcomes: no value refuses the address, false allows it without plain http, true
    // allows plain http from loopback. Callers must test for a value before reading the bool; a
    // plain false is still an accepted address.
    auto base = api_base_of();
    if (!base || !is_backend_avatar_url(*base, url)) return std::nullopt;
    const bool loopback = is_loopback_http_base(*base);
    // Being under the base is not enough: the address must also pass the general rule, or be
    // loopback http while the base is too.
    if (!core_image::is_allowed_url(url) && !(loopback && core_image::is_loopback_http_url(url)))
      return std::nullopt;
    return loopback;
  }
};

Settings default_settings() {
  Settings s;
  s.client = core_image::client_options();
  return s;
}

bool is_backend_avatar_url(std::string_view base, std::string_view url) {
  base = without_trailing_slashes(base);
  if (base.size() < 8) return false;
  if (!base.starts_with("https://") && !is_loopback_http_base(base)) return false;
  // The slash right after the base ends the host name, so a longer host that merely begins with
  // the same characters does not match.
  return url.starts_with(std::string(base) + "/api/avatars/");
}

double device_pixel_ratio() { return ui::device_pixel_ratio(); }

PicturesWork::PicturesWork() : state_(std::make_shared<PicturesState>()) {
  // The callbacks below capture this raw pointer because the state owns the objects that hold
  // them; a shared pointer would form a cycle and keep the state alive for good.
  auto* s = state_.get();
  // A finished store picture goes into the store rows and records, then the library's follow.
  s->store = std::make_shared<store::StorePictures>(
      s->loader, [s](const ui::StoreArea& store, const ui::Weak<ui::MainWindow>& main,
                     const std::string& game_id, store::StorePicture which, const QImage& image) {
        s->store->apply(store, game_id, which, image);
        if (auto library = ui::LibraryArea::of(main))
          s->library->refresh_game(store, *library, game_id);
      });
  // The loopback rule is passed as a function because the API base is not yet set when the
  // constructor runs.
  s->library = std::make_unique<library::LibraryPictures>(
      s->loader, *s->store, [s] { return s->local_backend_pictures(); });
}

PicturesWork::~PicturesWork() = default;

void PicturesWork::install(core::runtime::Runtime& runtime, Settings settings) {
  auto* s = state_.get();
  // Registered before the loader receives its memory limit, so the store rows hear of every
  // picture dropped from then on.
  s->loader.cache().set_eviction_listener(
      [s](const std::string& key, const QImage& image) { s->store->release_evicted(key, image); });
  s->loader.install(runtime,
                    pictures::LoaderSettings{.client = settings.client,
                                             .cache_dir = settings.cache_dir,
                                             .memory_limit_bytes = settings.memory_limit_bytes});
  // Moved only after the loader has taken its copies; moving earlier would hand it emptied
  // options.
  s->settings = std::move(settings);
  // The hook outlives no state: it holds a weak pointer, and a view asking after the service is
  // gone gets false.
  ui::set_picture_loader([weak = std::weak_ptr(state_)](const std::string& url, std::uint32_t width,
                                                        std::uint32_t height,
                                                        std::function<void(const QImage&)> done) {
    auto state = weak.lock();
    if (!state) return false;
    return state->loader.load(url, PictureSize{width, height}, std::move(done),
                              state->local_backend_pictures());
  });
}

void PicturesWork::uninstall() {
  // The views' hook goes first, so no view can ask a loader that is shutting down. The API base
  // stays set.
  ui::set_picture_loader(nullptr);
  state_->loader.uninstall();
  state_->store->clear();
}

void PicturesWork::set_api_base(std::string_view base) {
  std::lock_guard lock(state_->api_base_mu);
  if (!state_->api_base) state_->api_base = std::string(without_trailing_slashes(base));
}

std::optional<std::string> PicturesWork::api_base() const { return state_->api_base_of(); }

bool PicturesWork::load(const std::string& url, std::uint32_t width, Waiter waiter,
                        bool allow_loopback_http) {
  // Height 0 leaves the width as the only bound: at width 256, a 1000 x 333 picture decodes to 256
  // x 85.
  return state_->loader.load(url, PictureSize{width, 0}, std::move(waiter), allow_loopback_http);
}

bool PicturesWork::load(const std::string& url, PictureSize size, Waiter waiter,
                        bool allow_loopback_http) {
  return state_->loader.load(url, size, std::move(waiter), allow_loopback_http);
}

bool PicturesWork::load_picture(const std::string& url, std::uint32_t width,
                                std::function<void(const QImage&)> done) {
  // Leaves loopback http at its default of false, so pictures requested this way cannot use it,
  // even with a local backend.
  return load(url, width, std::move(done));
}

void PicturesWork::finish_image_load(const std::string& key, std::optional<QImage> image) {
  state_->loader.complete(key, std::move(image));
}

void PicturesWork::load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) {
  auto loopback = state_->avatar_address(url);
  if (!loopback) return;
  load(
      url, kAvatarWidth, [main](const QImage& image) { ui::set_user_avatar(main, image); },
      *loopback);
}

void PicturesWork::load_profile_avatar(const std::string& url, const std::string& user_id,
                                       ui::Weak<ui::MainWindow> main) {
  auto loopback = state_->avatar_address(url);
  if (!loopback) return;
  load(
      url, kAvatarWidth,
      [main, user_id](const QImage& image) {
        auto profile = ui::ProfileArea::of(main);
        // Compared on arrival, not on request: if the page moved from one user to another
        // meanwhile, the first user's late picture is dropped.
        if (!profile || profile->get_profile_user_id() != user_id) return;
        profile->set_profile_avatar(image);
      },
      *loopback);
}

void PicturesWork::load_store_media(const ui::Weak<ui::MainWindow>& main,
                                    const std::vector<ui::StoreGameItem>& items) {
  load_store_media(main, items, store::kAllStorePictures);
}

void PicturesWork::load_store_media(const ui::Weak<ui::MainWindow>& main,
                                    const std::vector<ui::StoreGameItem>& items,
                                    std::span<const store::StorePicture> only) {
  if (main.expired()) return;
  for (const auto& item : items) {
    // Walks the full list and filters by `only`, so the order or repeats in `only` change nothing.
    for (store::StorePicture which : store::kAllStorePictures) {
      if (std::find(only.begin(), only.end(), which) == only.end()) continue;
      state_->store->load(main, item, which, PictureSize{store::picture_width(which), 0},
                          state_->settings.trailer_still_url, state_->local_backend_pictures());
    }
  }
}

std::string PicturesWork::store_picture_url(const ui::StoreGameItem& item,
                                            store::StorePicture which) const {
  return store::picture_url(item, which, state_->settings.trailer_still_url);
}

void PicturesWork::load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                                         const std::vector<ui::StoreGameItem>& items,
                                         const std::vector<std::string>& carousel_ids) {
  if (main.expired()) return;
  // Read once, so all pictures of this call are sized for the same ratio.
  const double ratio = device_pixel_ratio();
  for (const auto& item : items) {
    const bool in_carousel =
        std::find(carousel_ids.begin(), carousel_ids.end(), item.id) != carousel_ids.end();
    for (store::StorePicture which : store::home_pictures(item, in_carousel))
      state_->store->load(main, item, which,
                          store::home_picture_size(item, which, in_carousel, ratio),
                          state_->settings.trailer_still_url, state_->local_backend_pictures());
  }
}

void PicturesWork::apply_store_picture(const ui::Weak<ui::MainWindow>& main,
                                       const std::string& game_id, store::StorePicture which,
                                       const QImage& image) {
  auto store = ui::StoreArea::of(main);
  auto library = ui::LibraryArea::of(main);
  // Needs both areas before writing anything, unlike the constructor's callback, which updates the
  // store even when the library is absent.
  if (!store || !library) return;
  state_->store->apply(*store, game_id, which, image);
  state_->library->refresh_game(*store, *library, game_id);
}

void PicturesWork::load_model_images(const ui::Weak<ui::MainWindow>& main) {
  auto store = ui::StoreArea::of(main);
  auto library = ui::LibraryArea::of(main);
  if (store && library) state_->library->load_model_images(*store, *library);
}

void PicturesWork::load_selected_game_images(const ui::Weak<ui::MainWindow>& main) {
  auto store = ui::StoreArea::of(main);
  auto library = ui::LibraryArea::of(main);
  if (store && library) state_->library->refresh_selected_game(*store, *library);
}

ImageMemoryCache& PicturesWork::memory_cache() { return state_->loader.cache(); }

}  // namespace halvolauncher::handlers::images
