/*
 * Ties each picture kind of a store item to its row field, record key, address and decode size,
 * and keeps the rows' copies in step with the loader's memory table. A load becomes a request;
 * when the image arrives it is handed to the apply callback and the request is kept in held_ under
 * its cache key. An eviction moves that request to released_ and blanks the rows, and a later read
 * of the blank field posts the same request again. The object must be owned by a shared_ptr,
 * because the read observer and the posted requests reach it through weak_from_this.
 */
#include "handlers/store/pictures.h"

#include <QVariant>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::store {

namespace {

using pictures::kBannerWidth;
using pictures::kCoverWidth;
using pictures::kIconWidth;
using pictures::kLogoWidth;
using pictures::kScreenshotWidth;
using pictures::kThumbnailWidth;
using pictures::kTrailerWidth;

using PictureField = QImage ui::StoreGameItem::*;

// The member pointer lets load, apply, release and restore share one path for all kinds. It must
// name the same field as picture_role does, since watch_reads matches fields by role name but
// tests them through this pointer.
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

// These names serve both as keys in the featured and game page records and as model field names
// for StoreModel::field_index, so renaming one means changing all three places.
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

void apply_to_record(const QVariantMap& record, const std::string& game_id, const char* role,
                     const QImage& image, const std::function<void(const QVariantMap&)>& write) {
  if (record.value("id").toString().toStdString() != game_id) return;
  // A missing key reads as a null image of width 0, so a first picture is written. Equal widths
  // are replaced too; only a strictly wider copy stays, such as one of 764 px against an arriving
  // one of 116 px.
  if (record.value(role).value<QImage>().width() > image.width()) return;
  QVariantMap updated = record;
  updated.insert(role, QVariant::fromValue(image));
  write(updated);
}

// The kind's number comes first, so the first "|" ends it whatever the id contains. The cover (2)
// of game "abc" gives "2|abc".
std::string released_slot(const std::string& game_id, StorePicture which) {
  return std::to_string(static_cast<int>(which)) + "|" + game_id;
}

}  // namespace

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
    // The four screenshot kinds share this width, and a kind added to the enum without its own
    // case would get it too.
    default:
      return kScreenshotWidth;
  }
}

std::string picture_url(const ui::StoreGameItem& item, StorePicture which,
                        std::string_view trailer_still_url) {
  switch (which) {
    case StorePicture::banner:
      // The fallback goes one step each way. With both addresses empty the result is empty, which
      // load takes as nothing to load.
      return item.banner_url.empty() ? item.thumbnail_url : item.banner_url;
    case StorePicture::thumbnail:
      return item.thumbnail_url.empty() ? item.banner_url : item.thumbnail_url;
    case StorePicture::cover:
      return item.cover_url;
    case StorePicture::logo:
      return item.logo_url;
    case StorePicture::trailer:
      // Without this return an empty id would still build a non-empty address, and load would
      // request it.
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

std::vector<StorePicture> home_pictures(const ui::StoreGameItem& item, bool in_carousel) {
  using P = StorePicture;
  std::vector<P> kinds{P::thumbnail};
  // Kinds overlap between the groups, so duplicates are dropped here. An owned coming-soon
  // carousel row with a cover gets thumbnail, cover, icon, logo, banner, trailer and four
  // screenshots: ten kinds, with cover and logo listed once.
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
  // Ownership is decided before the frames, so an owned carousel row's logo takes the loader's
  // width and not the carousel's logo box. The pixel ratio plays no part here, and the height
  // stays 0.
  if (item.owned && library_kind) return {picture_width(which), 0};
  PictureSize box;
  // Width and height grow separately, so the box covers every frame that applies. A coming-soon
  // carousel row without a cover needs its banner at 180 x 255 and 764 x 430, which gives 764 x
  // 430.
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
  // No home frame shows this kind, as with the cover of a row that is neither owned nor coming
  // soon; the game page's width is used.
  if (box.width == 0) return {picture_width(which), 0};
  const double ratio = std::max(1.0, pixel_ratio);
  // The small subtraction keeps floating-point noise from adding a pixel: 430 * 1.1 comes out just
  // above 473 and would round up to 474. Real fractions still round up, so 116 x 66 at 1.25 gives
  // 145 x 83.
  return {static_cast<std::uint32_t>(std::ceil(box.width * ratio - 1e-9)),
          static_cast<std::uint32_t>(std::ceil(box.height * ratio - 1e-9))};
}

void keep_store_pictures(const ui::StoreGameItem& before, ui::StoreGameItem& row) {
  if (before.id != row.id) return;
  // Both addresses of a kind share the trailer host, so the host does not change the comparison.
  for (StorePicture which : kAllStorePictures) {
    const auto field = picture_field(which);
    const std::string url = picture_url(row, which, "");
    // Two missing addresses would also compare equal, hence the empty check. The copied QImage
    // shares its pixels and cacheKey with the earlier row's, so release_evicted still recognises
    // it in the new row.
    if (!url.empty() && url == picture_url(before, which, "")) row.*field = before.*field;
  }
}

// The loader is kept by reference and must outlive this object.
StorePictures::StorePictures(pictures::Loader& loader, Apply apply)
    : loader_(loader), apply_(std::move(apply)) {}

void StorePictures::load(const ui::Weak<ui::MainWindow>& main, const ui::StoreGameItem& item,
                         StorePicture which, PictureSize size, std::string_view trailer_still_url,
                         bool allow_loopback_http) {
  // Any picture counts, whatever its width: a row holding a 116 px copy ends a load for a larger
  // size here. request has no such check, which lets a restore or a larger copy go through it
  // directly.
  if ((item.*picture_field(which)).width() > 0) return;
  std::string url = picture_url(item, which, trailer_still_url);
  if (url.empty()) return;
  request(StoreRequest{main, item.id, which, std::move(url), size, allow_loopback_http});
}

void StorePictures::request(StoreRequest request) {
  const std::string key = pictures::cache_key(request.size.width, request.size.height, request.url);
  // The address, size and flag are copied out first because the lambda below moves request, and
  // the order in which call arguments are evaluated is not fixed.
  const std::string url = request.url;
  const PictureSize size = request.size;
  const bool loopback = request.allow_loopback_http;
  // The waiter lives in the loader's cache, which lives no longer than these pictures.
  loader_.load(
      url, size,
      [this, request = std::move(request), key](const QImage& image) {
        auto store = ui::StoreArea::of(request.main);
        if (!store) return;
        apply_(*store, request.main, request.game_id, request.which, image);
        if (!loader_.cache().contains(key)) return;  // larger than the whole bound: not kept
        auto& holders = held_[key];
        // Holders of closed windows go first, because the comparison below dereferences each
        // remaining holder's store area.
        std::erase_if(holders, [](const StoreRequest& h) { return h.main.expired(); });
        const bool known = std::any_of(holders.begin(), holders.end(), [&](const auto& h) {
          const auto holder_store = ui::StoreArea::of(h.main);
          // The address of the state tells windows apart. One key can have several holders: a
          // banner that falls back to the thumbnail's address at the same size shares its key, yet
          // fills another field.
          return h.game_id == request.game_id && h.which == request.which &&
                 &holder_store->state() == &store->state();
        });
        if (!known) holders.push_back(request);
      },
      loopback);
}

void StorePictures::apply(const ui::StoreArea& store, const std::string& game_id,
                          StorePicture which, const QImage& image) {
  StoreModel* rows_model = store.get_store_games();
  watch_reads(*rows_model);  // a replaced model's rows may let go of their pictures too
  if (auto* rows = index_.rows_of(*rows_model, game_id)) {
    const auto field = picture_field(which);
    // The loop runs over a copy of the row list, since the list belongs to index_ and set_row
    // changes the model during the loop.
    for (std::size_t row : std::vector<std::size_t>(*rows)) {
      // The home's small copy arriving after the game page's full one keeps the full one.
      if ((rows_model->at(row).*field).width() > image.width()) continue;
      auto updated = rows_model->at(row);
      updated.*field = image;
      rows_model->set_row(row, std::move(updated));
    }
  }
  const char* role = picture_role(which);
  // The two records hold their own copies of the picture, so they are updated even when the model
  // has no row for the game.
  apply_to_record(store.state().featured_game(), game_id, role, image,
                  [&store](const QVariantMap& r) { store.set_featured_game(r); });
  apply_to_record(store.state().store_game(), game_id, role, image,
                  [&store](const QVariantMap& r) { store.set_store_game(r); });
}

void StorePictures::release_evicted(const std::string& key, const QImage& image) {
  // Taking the whole entry out ends the hold for this key; a later load of the same picture
  // registers its holders anew.
  auto node = held_.extract(key);
  if (node.empty()) return;
  for (auto& holder : node.mapped()) {
    auto area = ui::StoreArea::of(holder.main);
    if (!area) continue;
    StoreModel* store = area->get_store_games();
    const auto* rows = index_.rows_of(*store, holder.game_id);
    if (!rows) continue;
    const auto field = picture_field(holder.which);
    bool let_go = false;
    for (std::size_t row : *rows) {
      // Only rows still showing the evicted pixels let go. A row that kept or later received
      // another copy, such as the game page's wider one, has a different cacheKey and is left
      // alone.
      if ((store->at(row).*field).cacheKey() != image.cacheKey()) continue;
      store->update_quietly(row, [field](ui::StoreGameItem& item) { item.*field = QImage(); });
      let_go = true;
    }
    // With no blanked row there is nothing to bring back, so the request is dropped.
    if (!let_go) continue;
    watch_reads(*store);
    // There is one slot per game and kind, so a later release replaces the earlier one and the
    // restore uses the size released last.
    released_.insert_or_assign(released_slot(holder.game_id, holder.which), std::move(holder));
  }
}

bool StorePictures::restore_released(const std::string& game_id, StorePicture which) {
  if (released_.empty()) return false;
  // The entry is taken out before the request is posted, so further reads of the blank field
  // meanwhile find nothing and do not ask twice.
  auto node = released_.extract(released_slot(game_id, which));
  if (node.empty()) return false;
  ui::post([weak = weak_from_this(), request = std::move(node.mapped())]() mutable {
    if (auto self = weak.lock()) self->request(std::move(request));
  });
  return true;
}

// Reads of a released picture field of the store model (a view showing the row again) bring
// the picture back from the disk cache.
void StorePictures::watch_reads(StoreModel& store) {
  // observed_ is a QPointer and turns null when its model is destroyed, so a new model at the same
  // address is still given an observer.
  if (observed_.data() == &store) return;
  observed_ = &store;
  std::vector<std::pair<int, StorePicture>> fields;
  // Field numbers are looked up once here, because the observer runs on reads and should not
  // search by name each time.
  for (StorePicture which : kAllStorePictures)
    fields.emplace_back(StoreModel::field_index(picture_role(which)), which);
  store.set_read_observer([weak = weak_from_this(), model = &store, fields = std::move(fields)](
                              std::size_t row, int field) {
    auto self = weak.lock();
    // The common case, nothing released, leaves before the field search.
    if (!self || self->released_.empty()) return;
    for (const auto& [index, which] : fields) {
      if (index != field) continue;
      const auto& item = model->at(row);
      if ((item.*picture_field(which)).isNull()) self->restore_released(item.id, which);
      return;
    }
  });
}

// The result points into the model's row, so it should be used before the rows change.
const ui::StoreGameItem* StorePictures::find_item(StoreModel* store, const std::string& id) {
  if (!store) return nullptr;
  auto* rows = index_.rows_of(*store, id);
  if (!rows || rows->empty()) return nullptr;
  return &store->at(rows->front());
}

// Rows keep the pictures they show, but a later eviction no longer blanks them. Loads still under
// way are not cancelled and register their holders when they finish.
void StorePictures::clear() {
  held_.clear();
  released_.clear();
}

}  // namespace halvolauncher::handlers::store
