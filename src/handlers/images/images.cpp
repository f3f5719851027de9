#include "handlers/images/images.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/logging/logging.h"
#include "core/media/remote_image.h"
#include "handlers/images/decode.h"
#include "ui/library_game_item.h"
#include "ui/post.h"
#include "ui/remote_picture.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::images {

namespace {

namespace fs = std::filesystem;
namespace core_image = core::media::remote_image;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::images"};

using StoreModel = ui::RowModel<ui::StoreGameItem>;
using LibraryModel = ui::RowModel<ui::LibraryGameItem>;

// The rows of each game id in a row model, rebuilt only after the model's rows or ids change
// (picture writes keep it), so that applying one picture never rescans a whole list.
class RowIndex {
 public:
  RowIndex() = default;
  RowIndex(const RowIndex&) = delete;
  RowIndex& operator=(const RowIndex&) = delete;
  // The model may outlive the index: its connections go with it.
  ~RowIndex() {
    for (auto& c : connections_) QObject::disconnect(c);
  }

  template <class T>
  const std::vector<std::size_t>* rows_of(const ui::RowModel<T>& model, const std::string& id) {
    if (&model != model_.data()) watch(model);
    if (dirty_) {
      rows_.clear();
      for (std::size_t i = 0; i < model.size(); ++i) rows_[model.at(i).id].push_back(i);
      dirty_ = false;
    }
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : &it->second;
  }

 private:
  template <class T>
  void watch(const ui::RowModel<T>& model) {
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    auto* m = const_cast<ui::RowModel<T>*>(&model);
    model_ = m;
    dirty_ = true;
    const int id_role = ui::RowModel<T>::first_role;  // "id" is the first field of both rows
    auto mark = [this] { dirty_ = true; };
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsInserted, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsRemoved, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsMoved, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::modelReset, mark));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::layoutChanged, mark));
    connections_.push_back(QObject::connect(
        m, &QAbstractItemModel::dataChanged,
        [this, id_role](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
          if (roles.isEmpty() || roles.contains(id_role)) dirty_ = true;
        }));
  }

  QPointer<QAbstractItemModel> model_;
  std::vector<QMetaObject::Connection> connections_;
  std::unordered_map<std::string, std::vector<std::size_t>> rows_;
  bool dirty_ = true;
};

struct LoadJob {
  std::string url;
  PictureSize size;
  std::string key;
  bool allow_loopback_http;
};

// A store picture a row was given from the memory table: where it went and how to ask for it
// again.
struct StoreRequest {
  ui::Weak<ui::MainWindow> main;
  std::string game_id;
  StorePicture which;
  std::string url;
  PictureSize size;
  bool allow_loopback_http = false;
};

}  // namespace

struct PicturesState : std::enable_shared_from_this<PicturesState> {
  core::runtime::Runtime* runtime = nullptr;
  Settings settings;
  std::optional<core::http::Client> client;  // built by the first load
  ImageMemoryCache cache;
  std::string requested_art;  // the game id of the newest library-art request
  RowIndex store_index;
  RowIndex library_index;
  std::deque<LoadJob> waiting;  // loads not started yet, oldest first
  std::size_t running = 0;
  // By memory-table key: the store rows given that picture, which let go of it when the table
  // drops it.
  std::unordered_map<std::string, std::vector<StoreRequest>> held;
  // By game id and kind: pictures the rows let go of, asked for again when a view reads them.
  std::unordered_map<std::string, StoreRequest> released;
  QPointer<QAbstractItemModel> observed_store;  // the store model whose reads are watched
  mutable std::mutex api_base_mu;
  std::optional<std::string> api_base;  // set once
};

namespace {

using Loader = PicturesState;

std::optional<std::string> api_base_of(const Loader& l) {
  std::lock_guard lock(l.api_base_mu);
  return l.api_base;
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// The base is the local backend over plain http.
bool is_loopback_http_base(std::string_view base) {
  return core_image::is_loopback_http_url(std::string(base) + "/");
}

void pump_loads(Loader& l);
bool load(Loader& l, const std::string& url, PictureSize size, Waiter waiter,
          bool allow_loopback_http);

// Blocking pool: download with a copy of the loaders' client, decode, then hand the result back
// to the UI thread, where the next waiting load starts.
void run_job(Loader& l, LoadJob job, core_image::FetchOptions options) {
  l.runtime->spawn_blocking([weak = l.weak_from_this(), client = *l.client, job = std::move(job),
                             options = std::move(options)] {
    std::optional<QImage> image;
    auto fetched = core_image::fetch(client, job.url, options);
    if (fetched) {
      // Icons fill square slots: a tall one is fitted into the square, not only to the width.
      const bool icon = job.size.height == 0 && job.size.width == kIconWidth;
      const std::uint64_t budget = decode_budget(job.size);
      auto decoded = icon ? remote_image::decode_within(*fetched, kIconWidth, kIconWidth, budget)
                          : remote_image::decode(*fetched, job.size.width, job.size.height, budget);
      if (decoded)
        image = std::move(*decoded);
      else
        kLogger.debug("Image not loaded: " + decoded.error().chain(), {{"url", job.url}});
    } else {
      kLogger.debug("Image not loaded: " + fetched.error().chain(), {{"url", job.url}});
    }
    ui::post([weak, key = job.key, image = std::move(image)]() mutable {
      auto l = weak.lock();
      if (!l) return;
      --l->running;
      l->cache.complete(key, std::move(image));
      pump_loads(*l);
    });
  });
}

// Starts waiting loads while fewer than kMaxConcurrentLoads run, so a whole catalog's pictures
// never become hundreds of threads and downloads at once.
void pump_loads(Loader& l) {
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

void run_load(Loader& l, std::string url, PictureSize size, std::string key,
              bool allow_loopback_http) {
  l.waiting.push_back({std::move(url), size, std::move(key), allow_loopback_http});
  pump_loads(l);
}

// Store and library pictures over plain http come only from a loopback host, and only while the
// API base is the local backend over plain http (as its catalog addresses are).
bool local_backend_pictures(const Loader& l) {
  auto base = api_base_of(l);
  return base && is_loopback_http_base(*base);
}

StoreModel* store_model(const ui::MainWindow& main) {
  return dynamic_cast<StoreModel*>(main.store().get_store_games());
}
LibraryModel* library_model(const ui::MainWindow& main) {
  return dynamic_cast<LibraryModel*>(main.library().get_library_games());
}

using PictureField = QImage ui::StoreGameItem::*;

PictureField picture_field(StorePicture which) {
  using S = ui::StoreGameItem;
  switch (which) {
    case StorePicture::banner:
      return &S::banner_image;
    case StorePicture::thumbnail:
      return &S::thumbnail_image;
    case StorePicture::cover:
      return &S::cover_image;
    case StorePicture::logo:
      return &S::logo_image;
    case StorePicture::trailer:
      return &S::trailer_image;
    case StorePicture::icon:
      return &S::icon_image;
    case StorePicture::screenshot_1:
      return &S::screenshot_1_image;
    case StorePicture::screenshot_2:
      return &S::screenshot_2_image;
    case StorePicture::screenshot_3:
      return &S::screenshot_3_image;
    case StorePicture::screenshot_4:
      return &S::screenshot_4_image;
  }
  return &S::banner_image;
}

std::uint32_t picture_width(StorePicture which) {
  switch (which) {
    case StorePicture::banner:
      return kBannerWidth;
    case StorePicture::thumbnail:
      return kThumbnailWidth;
    case StorePicture::cover:
      return kCoverWidth;
    case StorePicture::logo:
      return kLogoWidth;
    case StorePicture::trailer:
      return kTrailerWidth;
    case StorePicture::icon:
      return kIconWidth;
    default:
      return kScreenshotWidth;
  }
}

const char* picture_role(StorePicture which) {
  switch (which) {
    case StorePicture::banner:
      return "banner_image";
    case StorePicture::thumbnail:
      return "thumbnail_image";
    case StorePicture::cover:
      return "cover_image";
    case StorePicture::logo:
      return "logo_image";
    case StorePicture::trailer:
      return "trailer_image";
    case StorePicture::icon:
      return "icon_image";
    case StorePicture::screenshot_1:
      return "screenshot_1_image";
    case StorePicture::screenshot_2:
      return "screenshot_2_image";
    case StorePicture::screenshot_3:
      return "screenshot_3_image";
    case StorePicture::screenshot_4:
      return "screenshot_4_image";
  }
  return "banner_image";
}

const ui::StoreGameItem* find_store_item(Loader& l, StoreModel* store, const std::string& id) {
  if (!store) return nullptr;
  auto* rows = l.store_index.rows_of(*store, id);
  if (!rows || rows->empty()) return nullptr;
  return &store->at(rows->front());
}

bool restore_released(Loader& l, const std::string& game_id, StorePicture which);

QImage library_icon(const ui::StoreGameItem& item) {
  return item.icon_image.width() > 0 ? item.icon_image : item.thumbnail_image;
}

// The library row's icon when the store row still holds it. Without one, a picture the store
// row let go of is asked for again (it refreshes the library rows when it is back) and the
// library rows keep what they show.
std::optional<QImage> library_icon_at_hand(Loader& l, const ui::StoreGameItem& item) {
  QImage icon = library_icon(item);
  if (!icon.isNull()) return icon;
  const bool icon_back = restore_released(l, item.id, StorePicture::icon);
  const bool thumbnail_back = restore_released(l, item.id, StorePicture::thumbnail);
  if (icon_back || thumbnail_back) return std::nullopt;
  return icon;
}

void update_library_row(LibraryModel& library, std::size_t row, const QImage& image) {
  const auto& current = library.at(row).image;
  if (current.width() == image.width() && current.height() == image.height()) return;
  auto updated = library.at(row);
  updated.image = image;
  library.set_row(row, std::move(updated));
}

// The selected game's logo, cover, studio and art from its store row.
void refresh_selected_game(Loader& l, const ui::MainWindow& main, StoreModel* store) {
  const std::string game_id = main.library().get_selected_game_id();
  const ui::StoreGameItem* item = find_store_item(l, store, game_id);
  if (!item) {
    main.library().set_selected_game_banner(QImage());
    main.library().set_selected_game_logo(QImage());
    main.library().set_selected_game_cover(QImage());
    main.library().set_selected_game_studio("");
    return;
  }
  // A picture the store row let go of comes back from the disk cache and refreshes this game;
  // until then the same game keeps what it shows.
  const bool same_game = l.requested_art == game_id;
  const auto show = [&](const QImage& image, StorePicture which, auto set) {
    if (image.isNull() && restore_released(l, game_id, which) && same_game) return;
    set(image);
  };
  show(item->logo_image, StorePicture::logo,
       [&](const QImage& i) { main.library().set_selected_game_logo(i); });
  show(item->cover_image, StorePicture::cover,
       [&](const QImage& i) { main.library().set_selected_game_cover(i); });
  main.library().set_selected_game_studio(item->developer);
  const std::string art_url = item->hero_url.empty() ? item->banner_url : item->hero_url;
  if (l.requested_art == game_id && main.library().state().selected_game_banner().width() > 0)
    return;
  l.requested_art = game_id;
  if (item->hero_url.empty() && item->banner_image.isNull())
    restore_released(l, game_id, StorePicture::banner);
  main.library().set_selected_game_banner(item->hero_url.empty() ? item->banner_image : QImage());
  load(
      l, art_url, PictureSize{kLibraryArtWidth, 0},
      [weak = main.as_weak(), game_id](const QImage& image) {
        auto w = weak.upgrade();
        if (!w || w->library().get_selected_game_id() != game_id) return;
        w->library().set_selected_game_banner(image);
      },
      local_backend_pictures(l));
}

// The library rows of one game and, when it is the selected game, its pictures.
void refresh_library_game(Loader& l, const ui::MainWindow& main, const std::string& game_id) {
  StoreModel* store = store_model(main);
  if (LibraryModel* library = library_model(main)) {
    if (auto* rows = l.library_index.rows_of(*library, game_id)) {
      if (const auto* item = find_store_item(l, store, game_id)) {
        if (const auto icon = library_icon_at_hand(l, *item))
          for (std::size_t row : *rows) update_library_row(*library, row, *icon);
      }
    }
  }
  if (main.library().get_selected_game_id() == game_id) refresh_selected_game(l, main, store);
}

void apply_to_record(const QVariantMap& record, const std::string& game_id, const char* role,
                     const QImage& image, const std::function<void(const QVariantMap&)>& write) {
  if (record.value("id").toString().toStdString() != game_id) return;
  if (record.value(role).value<QImage>().width() > image.width()) return;
  QVariantMap updated = record;
  updated.insert(role, QVariant::fromValue(image));
  write(updated);
}

std::string released_slot(const std::string& game_id, StorePicture which) {
  return std::to_string(static_cast<int>(which)) + "|" + game_id;
}

void watch_store_reads(Loader& l, StoreModel& store);
void apply_store_picture(Loader& l, const ui::MainWindow& main, const std::string& game_id,
                         StorePicture which, const QImage& image);

// Loads one store picture into the game's rows and records the rows as holders of the memory
// table's copy, so that they let go of it when the table drops it.
void request_store_picture(Loader& l, StoreRequest request) {
  const std::string key = cache_key(request.size.width, request.size.height, request.url);
  const std::string url = request.url;
  const PictureSize size = request.size;
  const bool loopback = request.allow_loopback_http;
  // The waiter lives in this state's cache: it runs only while the state does.
  load(
      l, url, size,
      [&l, request = std::move(request), key](const QImage& image) {
        auto w = request.main.upgrade();
        if (!w) return;
        apply_store_picture(l, *w, request.game_id, request.which, image);
        if (!l.cache.contains(key)) return;  // larger than the whole bound: not kept
        auto& holders = l.held[key];
        std::erase_if(holders, [](const StoreRequest& h) { return h.main.expired(); });
        const bool known = std::any_of(holders.begin(), holders.end(), [&](const auto& h) {
          const auto holder_window = h.main.upgrade();
          return h.game_id == request.game_id && h.which == request.which &&
                 &holder_window->state() == &w->state();
        });
        if (!known) holders.push_back(request);
      },
      loopback);
}

// The memory table dropped a picture: the store rows that share its pixels let go of them
// without telling the views (what a view shows stays shown) and remember how to ask again.
void release_evicted(Loader& l, const std::string& key, const QImage& image) {
  auto node = l.held.extract(key);
  if (node.empty()) return;
  for (auto& holder : node.mapped()) {
    auto w = holder.main.upgrade();
    if (!w) continue;
    StoreModel* store = store_model(*w);
    if (!store) continue;
    const auto* rows = l.store_index.rows_of(*store, holder.game_id);
    if (!rows) continue;
    const auto field = picture_field(holder.which);
    bool let_go = false;
    for (std::size_t row : *rows) {
      if ((store->at(row).*field).cacheKey() != image.cacheKey()) continue;
      store->update_quietly(row, [field](ui::StoreGameItem& item) { item.*field = QImage(); });
      let_go = true;
    }
    if (!let_go) continue;
    watch_store_reads(l, *store);
    l.released.insert_or_assign(released_slot(holder.game_id, holder.which), std::move(holder));
  }
}

// Asks again for a picture the game's rows let go of; true when there was one. The request runs
// after the current event (reads come from inside the model).
bool restore_released(Loader& l, const std::string& game_id, StorePicture which) {
  if (l.released.empty()) return false;
  auto node = l.released.extract(released_slot(game_id, which));
  if (node.empty()) return false;
  ui::post([weak = l.weak_from_this(), request = std::move(node.mapped())]() mutable {
    if (auto state = weak.lock()) request_store_picture(*state, std::move(request));
  });
  return true;
}

// Reads of a released picture field of the store model (a view showing the row again) bring
// the picture back from the disk cache.
void watch_store_reads(Loader& l, StoreModel& store) {
  if (l.observed_store.data() == &store) return;
  l.observed_store = &store;
  std::vector<std::pair<int, StorePicture>> fields;
  for (StorePicture which : kAllStorePictures)
    fields.emplace_back(StoreModel::field_index(picture_role(which)), which);
  store.set_read_observer([weak = l.weak_from_this(), model = &store, fields = std::move(fields)](
                              std::size_t row, int field) {
    auto l = weak.lock();
    if (!l || l->released.empty()) return;
    for (const auto& [index, which] : fields) {
      if (index != field) continue;
      const auto& item = model->at(row);
      if ((item.*picture_field(which)).isNull()) restore_released(*l, item.id, which);
      return;
    }
  });
}

bool load(Loader& l, const std::string& url, PictureSize size, Waiter waiter,
          bool allow_loopback_http) {
  if (!l.runtime || size.width == 0) return false;
  if (!core_image::is_allowed_url(url) &&
      !(allow_loopback_http && core_image::is_loopback_http_url(url)))
    return false;
  const std::string key = cache_key(size.width, size.height, url);
  if (auto hit = l.cache.find(key)) {
    waiter(*hit);
    return true;
  }
  if (l.cache.add_waiter(key, std::move(waiter))) run_load(l, url, size, key, allow_loopback_http);
  return true;
}

// The address rules of both avatar loaders; true with whether plain loopback http is allowed.
std::optional<bool> avatar_address(const Loader& l, const std::string& url) {
  auto base = api_base_of(l);
  if (!base || !is_backend_avatar_url(*base, url)) return std::nullopt;
  const bool loopback = is_loopback_http_base(*base);
  if (!core_image::is_allowed_url(url) && !(loopback && core_image::is_loopback_http_url(url)))
    return std::nullopt;
  return loopback;
}

// The address of a picture kind, the trailer still on `trailer_still_url`.
std::string picture_url(const ui::StoreGameItem& item, StorePicture which,
                        std::string_view trailer_still_url) {
  switch (which) {
    case StorePicture::banner:
      return item.banner_url.empty() ? item.thumbnail_url : item.banner_url;
    case StorePicture::thumbnail:
      return item.thumbnail_url.empty() ? item.banner_url : item.thumbnail_url;
    case StorePicture::cover:
      return item.cover_url;
    case StorePicture::logo:
      return item.logo_url;
    case StorePicture::trailer:
      if (item.trailer_youtube_id.empty()) return "";
      return std::string(trailer_still_url) + "/vi/" + item.trailer_youtube_id + "/hqdefault.jpg";
    case StorePicture::icon:
      return item.icon_url;
    case StorePicture::screenshot_1:
      return item.screenshot_1;
    case StorePicture::screenshot_2:
      return item.screenshot_2;
    case StorePicture::screenshot_3:
      return item.screenshot_3;
    case StorePicture::screenshot_4:
      return item.screenshot_4;
  }
  return "";
}

void load_store_picture(Loader& l, const ui::MainWindow& main, const ui::StoreGameItem& item,
                        StorePicture which, PictureSize size) {
  if ((item.*picture_field(which)).width() > 0) return;
  std::string url = picture_url(item, which, l.settings.trailer_still_url);
  if (url.empty()) return;
  request_store_picture(l, StoreRequest{main.as_weak(), item.id, which, std::move(url), size,
                                        local_backend_pictures(l)});
}

void load_model_images(Loader& l, const ui::MainWindow& main) {
  StoreModel* store = store_model(main);
  if (LibraryModel* library = library_model(main)) {
    for (std::size_t row = 0; row < library->size(); ++row) {
      if (const auto* item = find_store_item(l, store, library->at(row).id))
        if (const auto icon = library_icon_at_hand(l, *item))
          update_library_row(*library, row, *icon);
    }
  }
  refresh_selected_game(l, main, store);
}

void apply_store_picture(Loader& l, const ui::MainWindow& main, const std::string& game_id,
                         StorePicture which, const QImage& image) {
  if (StoreModel* store = store_model(main)) {
    watch_store_reads(l, *store);  // a replaced model's rows may let go of their pictures too
    if (auto* rows = l.store_index.rows_of(*store, game_id)) {
      const auto field = picture_field(which);
      for (std::size_t row : std::vector<std::size_t>(*rows)) {
        // The home's small copy arriving after the game page's full one keeps the full one.
        if ((store->at(row).*field).width() > image.width()) continue;
        auto updated = store->at(row);
        updated.*field = image;
        store->set_row(row, std::move(updated));
      }
    }
  }
  const char* role = picture_role(which);
  apply_to_record(main.store().state().featured_game(), game_id, role, image,
                  [&main](const QVariantMap& r) { main.store().set_featured_game(r); });
  apply_to_record(main.store().state().store_game(), game_id, role, image,
                  [&main](const QVariantMap& r) { main.store().set_store_game(r); });
  refresh_library_game(l, main, game_id);
}

}  // namespace

Settings default_settings() {
  Settings s;
  s.client = core_image::client_options();
  return s;
}

bool is_backend_avatar_url(std::string_view base, std::string_view url) {
  base = without_trailing_slashes(base);
  if (base.size() < 8) return false;
  if (!base.starts_with("https://") && !is_loopback_http_base(base)) return false;
  return url.starts_with(std::string(base) + "/api/avatars/");
}

void spawn_cache_prune(core::runtime::Runtime& runtime, fs::path cache_dir) {
  runtime.spawn_blocking([dir = std::move(cache_dir)] {
    core_image::prune_cache(dir.empty() ? core_image::cache_dir() : dir);
  });
}

double device_pixel_ratio() { return ui::device_pixel_ratio(); }

std::uint64_t decode_budget(PictureSize size) {
  return std::max(size.width, size.height) <= kThumbnailWidth ? core_image::kSmallPictureDecodeBytes
                                                              : core_image::kMaxDecodeBytes;
}

std::vector<StorePicture> home_pictures(const ui::StoreGameItem& item, bool in_carousel) {
  using P = StorePicture;
  std::vector<P> kinds{P::thumbnail};
  const auto add = [&kinds](P which) {
    if (std::find(kinds.begin(), kinds.end(), which) == kinds.end()) kinds.push_back(which);
  };
  if (item.coming_soon) add(item.cover_url.empty() ? P::banner : P::cover);
  if (item.owned) {
    add(P::icon);
    add(P::cover);
    add(P::logo);
  }
  if (in_carousel) {
    for (P which : {P::banner, P::logo, P::trailer, P::screenshot_1, P::screenshot_2,
                    P::screenshot_3, P::screenshot_4})
      add(which);
  }
  return kinds;
}

PictureSize home_picture_size(const ui::StoreGameItem& item, StorePicture which, bool in_carousel,
                              double pixel_ratio) {
  using P = StorePicture;
  const bool library_kind = which == P::icon || which == P::cover || which == P::logo;
  if (item.owned && library_kind) return {picture_width(which), 0};
  PictureSize box;
  const auto grow = [&box](PictureSize frame) {
    box.width = std::max(box.width, frame.width);
    box.height = std::max(box.height, frame.height);
  };
  switch (which) {
    case P::thumbnail:
      grow(kRowPictureBox);
      break;
    case P::cover:
      if (item.coming_soon) grow(kPosterBox);
      break;
    case P::banner:
      if (item.coming_soon && item.cover_url.empty()) grow(kPosterBox);
      if (in_carousel) grow(kCarouselMediaBox);
      break;
    case P::logo:
      if (in_carousel) grow(kCarouselLogoBox);
      break;
    case P::icon:
      break;
    default:  // the trailer still and the screenshots
      if (in_carousel) grow(kCarouselShotBox);
      break;
  }
  if (box.width == 0) return {picture_width(which), 0};
  const double ratio = std::max(1.0, pixel_ratio);
  return {static_cast<std::uint32_t>(std::ceil(box.width * ratio - 1e-9)),
          static_cast<std::uint32_t>(std::ceil(box.height * ratio - 1e-9))};
}

void keep_store_pictures(const ui::StoreGameItem& before, ui::StoreGameItem& row) {
  if (before.id != row.id) return;
  // Both addresses of a kind share the trailer host, so the host does not change the comparison.
  for (StorePicture which : kAllStorePictures) {
    const auto field = picture_field(which);
    const std::string url = picture_url(row, which, "");
    if (!url.empty() && url == picture_url(before, which, "")) row.*field = before.*field;
  }
}

Pictures::Pictures() : state_(std::make_shared<PicturesState>()) {}

Pictures::~Pictures() = default;

void Pictures::install(core::runtime::Runtime& runtime, Settings settings) {
  auto& l = *state_;
  l.runtime = &runtime;
  l.client.reset();
  l.cache.set_eviction_listener(
      [&l](const std::string& key, const QImage& image) { release_evicted(l, key, image); });
  l.cache.set_limit(settings.memory_limit_bytes);
  l.settings = std::move(settings);
  ui::set_picture_loader([weak = std::weak_ptr(state_)](const std::string& url, std::uint32_t width,
                                                        std::uint32_t height,
                                                        std::function<void(const QImage&)> done) {
    auto state = weak.lock();
    if (!state) return false;
    return images::load(*state, url, PictureSize{width, height}, std::move(done),
                        local_backend_pictures(*state));
  });
}

void Pictures::uninstall() {
  auto& l = *state_;
  ui::set_picture_loader(nullptr);
  l.runtime = nullptr;
  l.waiting.clear();
  l.held.clear();
  l.released.clear();
}

void Pictures::set_api_base(std::string_view base) {
  std::lock_guard lock(state_->api_base_mu);
  if (!state_->api_base) state_->api_base = std::string(without_trailing_slashes(base));
}

std::optional<std::string> Pictures::api_base() const { return api_base_of(*state_); }

bool Pictures::load(const std::string& url, std::uint32_t width, Waiter waiter,
                    bool allow_loopback_http) {
  return images::load(*state_, url, PictureSize{width, 0}, std::move(waiter), allow_loopback_http);
}

bool Pictures::load(const std::string& url, PictureSize size, Waiter waiter,
                    bool allow_loopback_http) {
  return images::load(*state_, url, size, std::move(waiter), allow_loopback_http);
}

bool Pictures::load_picture(const std::string& url, std::uint32_t width,
                            std::function<void(const QImage&)> done) {
  return load(url, width, std::move(done));
}

void Pictures::finish_image_load(const std::string& key, std::optional<QImage> image) {
  state_->cache.complete(key, std::move(image));
}

void Pictures::load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) {
  auto loopback = avatar_address(*state_, url);
  if (!loopback) return;
  load(
      url, kAvatarWidth,
      [main](const QImage& image) {
        if (auto w = main.upgrade()) w->set_user_avatar(image);
      },
      *loopback);
}

void Pictures::load_profile_avatar(const std::string& url, const std::string& user_id,
                                   ui::Weak<ui::MainWindow> main) {
  auto loopback = avatar_address(*state_, url);
  if (!loopback) return;
  load(
      url, kAvatarWidth,
      [main, user_id](const QImage& image) {
        auto w = main.upgrade();
        if (!w || w->profile().get_profile_user_id() != user_id) return;
        w->profile().set_profile_avatar(image);
      },
      *loopback);
}

void Pictures::load_store_media(const ui::MainWindow& main,
                                const std::vector<ui::StoreGameItem>& items) {
  load_store_media(main, items, kAllStorePictures);
}

void Pictures::load_store_media(const ui::MainWindow& main,
                                const std::vector<ui::StoreGameItem>& items,
                                std::span<const StorePicture> only) {
  for (const auto& item : items) {
    for (StorePicture which : kAllStorePictures) {
      if (std::find(only.begin(), only.end(), which) == only.end()) continue;
      load_store_picture(*state_, main, item, which, PictureSize{picture_width(which), 0});
    }
  }
}

std::string Pictures::store_picture_url(const ui::StoreGameItem& item, StorePicture which) const {
  return picture_url(item, which, state_->settings.trailer_still_url);
}

void Pictures::load_store_home_media(const ui::MainWindow& main,
                                     const std::vector<ui::StoreGameItem>& items,
                                     const std::vector<std::string>& carousel_ids) {
  const double ratio = device_pixel_ratio();
  for (const auto& item : items) {
    const bool in_carousel =
        std::find(carousel_ids.begin(), carousel_ids.end(), item.id) != carousel_ids.end();
    for (StorePicture which : home_pictures(item, in_carousel))
      load_store_picture(*state_, main, item, which,
                         home_picture_size(item, which, in_carousel, ratio));
  }
}

void Pictures::apply_store_picture(const ui::MainWindow& main, const std::string& game_id,
                                   StorePicture which, const QImage& image) {
  images::apply_store_picture(*state_, main, game_id, which, image);
}

void Pictures::load_model_images(const ui::MainWindow& main) {
  images::load_model_images(*state_, main);
}

void Pictures::load_selected_game_images(const ui::MainWindow& main) {
  refresh_selected_game(*state_, main, store_model(main));
}

ImageMemoryCache& Pictures::memory_cache() { return state_->cache; }

}  // namespace halvolauncher::handlers::images
