#pragma once

// Puts remote pictures into the windows: the signed-in user's avatar, the profile page's avatar,
// list-row icons, every picture of the store rows and the library's icons and art.
//
// The loads are the picture loader's (pictures::Loader: the memory cache, one load per new key,
// the decode at the drawn size); where each finished picture goes is its area's rule (the store's
// in handlers/store/pictures.h, the library's in handlers/library/pictures.h), the avatars' here.
// Late pictures are dropped by the waiters' own checks (profile avatar: the profile shown; library
// art: the selected game).
//
// The loaders and their state belong to one PicturesWork object, which start-up creates and hands
// to the handlers' context. Nothing loads until its install() has given it a runtime.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/handler_context.h"
#include "core/http.h"
#include "core/runtime.h"
#include "handlers/store/pictures.h"
#include "pictures/loader.h"
#include "pictures/memory_cache.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"

namespace halvolauncher::handlers::images {

using pictures::cache_key;
using pictures::decode_budget;
using pictures::ImageMemoryCache;
using pictures::kAvatarWidth;
using pictures::kBannerWidth;
using pictures::kCoverWidth;
using pictures::kDefaultMemoryLimitBytes;
using pictures::kIconWidth;
using pictures::kLibraryArtWidth;
using pictures::kLogoWidth;
using pictures::kMaxConcurrentLoads;
using pictures::kScreenshotWidth;
using pictures::kThumbnailWidth;
using pictures::kTrailerWidth;
using pictures::PictureSize;
using pictures::spawn_cache_prune;
using pictures::Waiter;

struct Settings {
  // The image HTTP client (core::media::remote_image::client_options(); tests add their CA).
  core::http::ClientOptions client;
  // The disk cache (core::media::remote_image::cache_dir() when empty).
  std::filesystem::path cache_dir;
  // The address (scheme and host) of the trailer stills' host: "<address>/vi/<id>/hqdefault.jpg"
  // (the configuration's core::config::trailer_still_url).
  std::string trailer_still_url = "https://i.ytimg.com";
  std::size_t memory_limit_bytes = kDefaultMemoryLimitBytes;
};

// The settings of the default installation (the image client's options, 30 s time-out).
Settings default_settings();

// True when `url` starts with the base (trailing "/" removed) followed by "/api/avatars/", and the
// base is https or plain http to a loopback host (the local backend). Byte comparison.
bool is_backend_avatar_url(std::string_view api_base, std::string_view url);

// The largest device pixel ratio of the screens (1 without a screen): decode boxes are scaled by
// it so that pictures stay sharp on high-density screens.
double device_pixel_ratio();

struct PicturesState;

// The pictures service: the loaders, their memory cache and the API base, one object that
// start-up creates. UI thread, except api_base().
class PicturesWork final : public PicturesService {
 public:
  PicturesWork();
  ~PicturesWork() override;
  PicturesWork(const PicturesWork&) = delete;
  PicturesWork& operator=(const PicturesWork&) = delete;

  // UI thread. Gives the loaders (and the views' RemotePicture) their runtime and settings (a
  // second call replaces the settings and keeps the cached pictures). The runtime must outlive
  // every load.
  void install(core::runtime::Runtime& runtime, Settings settings = default_settings());
  // Stops starting loads (those waiting are dropped) and detaches the pictures' loader: for a
  // runtime that ends before the process does.
  void uninstall();

  // Stores the API base once, every trailing "/" removed; later calls change nothing.
  void set_api_base(std::string_view api_base);
  std::optional<std::string> api_base() const;

  // The common protocol: shows a cached picture through `waiter` at once, or queues it on the
  // key and starts the load when the key is new. False when the address is refused (nothing
  // queued).
  bool load(const std::string& url, std::uint32_t width, Waiter waiter,
            bool allow_loopback_http = false);
  bool load(const std::string& url, PictureSize size, Waiter waiter,
            bool allow_loopback_http = false);
  bool load_picture(const std::string& url, std::uint32_t width,
                    std::function<void(const QImage&)> done) override;

  // The hand-back of a load (UI thread): completes the key's cache entry.
  void finish_image_load(const std::string& key, std::optional<QImage> image);

  // The signed-in user's avatar into `user_avatar` (width 256), when the API base is set and the
  // address is one of its avatars. The newest finished avatar load is what shows.
  void load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) override;

  // The profile page's avatar into `profile_avatar`, only while `profile_user_id` still equals
  // `user_id`; the same address rules as load_avatar_image.
  void load_profile_avatar(const std::string& url, const std::string& user_id,
                           ui::Weak<ui::MainWindow> main) override;

  // The library rows' icons from the store rows, and the selected game's logo, cover, studio and
  // art (width 1920; dropped when another game is selected by the time it arrives).
  void load_model_images(const ui::Weak<ui::MainWindow>& main) override;
  // The selected game's logo, cover, studio and art only: what a selection changes (the rows
  // keep their icons when the selection moves).
  void load_selected_game_images(const ui::Weak<ui::MainWindow>& main) override;

  // Store and library pictures load from https addresses, or over plain http from a loopback
  // host while the API base is the local backend over plain http (its catalog's own pictures).
  //
  // Every picture of each item: banner, thumbnail, cover, logo, trailer still, icon,
  // screenshots. Each finished picture goes into every row and record of that game
  // (store_games, featured_game, store_game), then the library pictures follow
  // (load_model_images). The store rows hold a picture only while the memory table does
  // (store::StorePictures); the two records (one game each) keep theirs; the library rows keep
  // their icons.
  void load_store_media(const ui::Weak<ui::MainWindow>& main,
                        const std::vector<ui::StoreGameItem>& items) override;
  void load_store_media(const ui::Weak<ui::MainWindow>& main,
                        const std::vector<ui::StoreGameItem>& items,
                        std::span<const store::StorePicture> only);
  // The address a picture kind of an item loads from: the banner falls back to the thumbnail
  // address, the thumbnail to the banner's; the trailer still is the thumbnail host's. Empty:
  // none.
  std::string store_picture_url(const ui::StoreGameItem& item, store::StorePicture which) const;

  // The store home's pictures of the installed rows (home_pictures at home_picture_size, the
  // rows whose id is in `carousel_ids` as carousel rows). Kinds a row already holds are not
  // asked for again.
  void load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                             const std::vector<ui::StoreGameItem>& items,
                             const std::vector<std::string>& carousel_ids) override;

  // Writes one finished picture into every row and record of the game, then load_model_images.
  // A row or record that holds a wider copy keeps it (the home and the game page ask for
  // different sizes of the same picture).
  void apply_store_picture(const ui::Weak<ui::MainWindow>& main, const std::string& game_id,
                           store::StorePicture which, const QImage& image);

  // The memory cache (tests read its bounds and size; changing its bound lets go of the rows'
  // copies of what it drops).
  ImageMemoryCache& memory_cache();

 private:
  // The loader and each area's picture state; the views' loader hook holds it weakly.
  std::shared_ptr<PicturesState> state_;
};

// One row's picture field of a row model, when the row still exists; any allowed address.
template <class T>
void load_row_image(PicturesService& pictures, const std::string& url, std::uint32_t width,
                    const std::shared_ptr<ui::RowModel<T>>& model, std::size_t row,
                    QImage T::*field) {
  std::weak_ptr<ui::RowModel<T>> weak = model;
  pictures.load_picture(url, width, [weak, row, field](const QImage& image) {
    auto m = weak.lock();
    if (!m || row >= m->size()) return;
    T updated = m->at(row);
    updated.*field = image;
    m->set_row(row, std::move(updated));
  });
}

}  // namespace halvolauncher::handlers::images
