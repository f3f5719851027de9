#pragma once

// Puts remote pictures into the windows: the signed-in user's avatar, the profile page's avatar,
// list-row icons, every picture of the store rows and the library's icons and art.
//
// Every loader runs on the UI thread: it forms the key "<width>|<url>", shows a picture of the
// memory cache at once, or queues a waiter on the key and, for a new key, starts one load on the
// runtime's blocking pool (download through the disk cache, decode at the drawn size within the
// decoder budget of its use, decode_budget); the result comes back to the UI thread, where the
// cache keeps it and each waiter shows it. Failures are logged at debug level and show nothing.
// Late pictures are dropped by the waiters' own checks (profile avatar: the profile shown; library
// art: the selected game).
//
// The loaders and their state belong to one Pictures object, which start-up creates and hands to
// the handlers' context. Nothing loads until its install() has given it a runtime.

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

#include "app/handler_context.h"
#include "core/http.h"
#include "core/runtime.h"
#include "handlers/images/memory_cache.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"

namespace halvolauncher::handlers::images {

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
// the views that show it fill their frame with it (remote_image::decode).
struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The frames (logical px) in which the store home shows its pictures, at the widest content
// band (1232 px): the all-games row's picture, the release card's (one third of the band less
// the gaps, 353:616), the poster card's (170 x 255 or 180 x 240, whichever is larger each way),
// the carousel's media (band x 0.62, 16:9), its logo (half the media, 90 high) and its
// screenshot cells.
inline constexpr PictureSize kRowPictureBox{116, 66};
inline constexpr PictureSize kReleaseCardBox{400, 230};
inline constexpr PictureSize kPosterBox{180, 255};
inline constexpr PictureSize kCarouselMediaBox{764, 430};
inline constexpr PictureSize kCarouselLogoBox{382, 90};
inline constexpr PictureSize kCarouselShotBox{214, 120};

// The decoder memory of a picture drawn at `size`: pictures drawn at most kThumbnailWidth px
// each way (thumbnails, covers, icons, avatars, the store home's frames) get the small budget
// (core::media::remote_image::kSmallPictureDecodeBytes), larger ones the decoder's whole limit.
std::uint64_t decode_budget(PictureSize size);

// Loads downloading or decoding at once; later loads wait their turn in request order.
inline constexpr std::size_t kMaxConcurrentLoads = 8;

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

// Starts core::media::remote_image::prune_cache on the blocking pool; nothing waits for it.
void spawn_cache_prune(core::runtime::Runtime& runtime, std::filesystem::path cache_dir = {});

// The largest device pixel ratio of the screens (1 without a screen): decode boxes are scaled by
// it so that pictures stay sharp on high-density screens.
double device_pixel_ratio();

// Which picture of a store item a finished load fills.
enum class StorePicture {
  banner,
  thumbnail,
  cover,
  logo,
  trailer,
  icon,
  screenshot_1,
  screenshot_2,
  screenshot_3,
  screenshot_4,
};
inline constexpr StorePicture kAllStorePictures[] = {
    StorePicture::banner,       StorePicture::thumbnail,    StorePicture::cover,
    StorePicture::logo,         StorePicture::trailer,      StorePicture::icon,
    StorePicture::screenshot_1, StorePicture::screenshot_2, StorePicture::screenshot_3,
    StorePicture::screenshot_4};

// What the store home shows of one row: the thumbnail (all-games row and release card); the
// cover of a coming-soon row (its poster card, the banner when it has no cover); the icon, cover
// and logo of an owned row (the library's row and panel); and for a carousel row its banner,
// logo, trailer still and screenshots.
std::vector<StorePicture> home_pictures(const ui::StoreGameItem& item, bool in_carousel);

// The size at which the home decodes one of those pictures: the largest of its home frames that
// show it from the row (the all-games row for the thumbnail: the release card asks for its own
// sharp copy while it exists, StorePicture); the poster card for a coming-soon row's cover (or
// banner); the carousel's frames; each times `pixel_ratio`, rounded up. The library's pictures
// of an owned row (icon, cover, logo) keep the loader's widths.
PictureSize home_picture_size(const ui::StoreGameItem& item, StorePicture which, bool in_carousel,
                              double pixel_ratio);

// Copies into `row` every picture of `before` (the same game's earlier row) whose address did
// not change, so that a re-installed catalog neither blanks nor reloads them.
void keep_store_pictures(const ui::StoreGameItem& before, ui::StoreGameItem& row);

struct PicturesState;

// The pictures service: the loaders, their memory cache and the API base, one object that
// start-up creates. UI thread, except api_base().
class Pictures final : public PicturesService {
 public:
  Pictures();
  ~Pictures() override;
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;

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

  // The hooks' forms for a window's handle, which the overrides below would hide.
  using PicturesService::load_model_images;
  using PicturesService::load_selected_game_images;
  using PicturesService::load_store_home_media;
  using PicturesService::load_store_media;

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
  void load_model_images(const ui::MainWindow& main) override;
  // The selected game's logo, cover, studio and art only: what a selection changes (the rows
  // keep their icons when the selection moves).
  void load_selected_game_images(const ui::MainWindow& main) override;

  // Store and library pictures load from https addresses, or over plain http from a loopback
  // host while the API base is the local backend over plain http (its catalog's own pictures).
  //
  // Every picture of each item: banner, thumbnail, cover, logo, trailer still, icon,
  // screenshots. Each finished picture goes into every row and record of that game
  // (store_games, featured_game, store_game), then the library pictures follow
  // (load_model_images). The store rows hold a picture only while the memory table does: when
  // the table drops it, the rows that share its pixels let go of it without telling the views
  // (what a view shows stays shown), and a view that reads the row's field again (a delegate
  // made for it) brings it back from the disk cache at the same size. The two records (one game
  // each) keep theirs; the library rows keep their icons.
  void load_store_media(const ui::MainWindow& main,
                        const std::vector<ui::StoreGameItem>& items) override;
  void load_store_media(const ui::MainWindow& main, const std::vector<ui::StoreGameItem>& items,
                        std::span<const StorePicture> only);
  // The address a picture kind of an item loads from: the banner falls back to the thumbnail
  // address, the thumbnail to the banner's; the trailer still is the thumbnail host's. Empty:
  // none.
  std::string store_picture_url(const ui::StoreGameItem& item, StorePicture which) const;

  // The store home's pictures of the installed rows (home_pictures at home_picture_size, the
  // rows whose id is in `carousel_ids` as carousel rows). Kinds a row already holds are not
  // asked for again.
  void load_store_home_media(const ui::MainWindow& main,
                             const std::vector<ui::StoreGameItem>& items,
                             const std::vector<std::string>& carousel_ids) override;

  // Writes one finished picture into every row and record of the game, then load_model_images.
  // A row or record that holds a wider copy keeps it (the home and the game page ask for
  // different sizes of the same picture).
  void apply_store_picture(const ui::MainWindow& main, const std::string& game_id,
                           StorePicture which, const QImage& image);

  // The memory cache (tests read its bounds and size; changing its bound lets go of the rows'
  // copies of what it drops).
  ImageMemoryCache& memory_cache();

 private:
  // Shared with the loads in flight, which hold it weakly.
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
