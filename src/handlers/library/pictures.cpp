/*
 * Copies pictures from the store rows into the library rows and the selected game's panel, and
 * loads the panel's wide art itself. A change to one game enters through refresh_game and a whole
 * model through load_model_images; both reach the private refresh_selected_game for the panel.
 * When a store row has let go of a picture, a restore is asked for and the library keeps what it
 * shows meanwhile. requested_art_ tells a repeated refresh of one game from a new selection, whose
 * predecessor's pictures must go.
 */
#include "handlers/library/pictures.h"

#include <QImage>
#include <optional>
#include <utility>

#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::library {

namespace {

using store::StorePicture;
using LibraryModel = ui::RowModel<ui::LibraryGameItem>;

// An icon without width counts as absent; the thumbnail then stands in, and it may itself be null.
QImage library_icon(const ui::StoreGameItem& item) {
  return item.icon_image.width() > 0 ? item.icon_image : item.thumbnail_image;
}

// The library row's icon when the store row still holds it. Without one, a picture the store
// row let go of is asked for again (it refreshes the library rows when it is back) and the
// library rows keep what they show.
std::optional<QImage> library_icon_at_hand(store::StorePictures& pictures,
                                           const ui::StoreGameItem& item) {
  QImage icon = library_icon(item);
  if (!icon.isNull()) return icon;
  // Both requests are made before either result is tested: joining the calls with || would skip
  // the thumbnail's whenever the icon's succeeded.
  const bool icon_back = pictures.restore_released(item.id, StorePicture::icon);
  const bool thumbnail_back = pictures.restore_released(item.id, StorePicture::thumbnail);
  if (icon_back || thumbnail_back) return std::nullopt;
  return icon;
}

// Pictures of equal width and height count as the same one: a 64x64 icon over a 64x64 icon writes
// nothing, while a null image (0x0) over it clears the row.
void update_library_row(LibraryModel& library, std::size_t row, const QImage& image) {
  const auto& current = library.at(row).image;
  if (current.width() == image.width() && current.height() == image.height()) return;
  auto updated = library.at(row);
  updated.image = image;
  library.set_row(row, std::move(updated));
}

}  // namespace

LibraryPictures::LibraryPictures(pictures::Loader& loader, store::StorePictures& store,
                                 std::function<bool()> local_backend)
    : loader_(loader), store_(store), local_backend_(std::move(local_backend)) {}

void LibraryPictures::refresh_selected_game(const ui::StoreArea& store,
                                            const ui::LibraryArea& library) {
  refresh_selected_game(library, store.get_store_games());
}

void LibraryPictures::refresh_selected_game(const ui::LibraryArea& library,
                                            store::StoreModel* store) {
  const std::string game_id = library.get_selected_game_id();
  const ui::StoreGameItem* item = store_.find_item(store, game_id);
  if (!item) {
    library.set_selected_game_banner(QImage());
    library.set_selected_game_logo(QImage());
    library.set_selected_game_cover(QImage());
    library.set_selected_game_studio("");
    return;
  }
  // A picture the store row let go of comes back from the disk cache and refreshes this game;
  // until then the same game keeps what it shows.
  const bool same_game = requested_art_ == game_id;
  // The restore is asked for before same_game is looked at, so a newly selected game requests its
  // missing picture too; its null image is then set, which removes the previous game's.
  const auto show = [&](const QImage& image, StorePicture which, auto set) {
    if (image.isNull() && store_.restore_released(game_id, which) && same_game) return;
    set(image);
  };
  show(item->logo_image, StorePicture::logo,
       [&](const QImage& i) { library.set_selected_game_logo(i); });
  show(item->cover_image, StorePicture::cover,
       [&](const QImage& i) { library.set_selected_game_cover(i); });
  library.set_selected_game_studio(item->developer);
  const std::string art_url = item->hero_url.empty() ? item->banner_url : item->hero_url;
  // Repeated refreshes of one game stop here once a banner shows; while its width is 0 they ask
  // for the art again.
  if (requested_art_ == game_id && library.state().selected_game_banner().width() > 0) return;
  requested_art_ = game_id;
  if (item->hero_url.empty() && item->banner_image.isNull())
    store_.restore_released(game_id, StorePicture::banner);
  // With a hero address the banner is cleared until the art arrives; without one the row's own
  // banner fills the wait.
  library.set_selected_game_banner(item->hero_url.empty() ? item->banner_image : QImage());
  loader_.load(
      art_url, pictures::PictureSize{pictures::kLibraryArtWidth, 0},
      [weak = library.as_weak(), game_id](const QImage& image) {
        auto w = weak.upgrade();
        if (!w || w->get_selected_game_id() != game_id) return;
        w->set_selected_game_banner(image);
      },
      local_backend_());
}

void LibraryPictures::refresh_game(const ui::StoreArea& store_area, const ui::LibraryArea& library,
                                   const std::string& game_id) {
  store::StoreModel* store = store_area.get_store_games();
  LibraryModel* rows_model = library.get_library_games();
  // One id may stand in several rows, so the icon is looked up once and written to each of them.
  if (auto* rows = index_.rows_of(*rows_model, game_id)) {
    if (const auto* item = store_.find_item(store, game_id)) {
      if (const auto icon = library_icon_at_hand(store_, *item))
        for (std::size_t row : *rows) update_library_row(*rows_model, row, *icon);
    }
  }
  if (library.get_selected_game_id() == game_id) refresh_selected_game(library, store);
}

void LibraryPictures::load_model_images(const ui::StoreArea& store_area,
                                        const ui::LibraryArea& library) {
  store::StoreModel* store = store_area.get_store_games();
  LibraryModel* rows_model = library.get_library_games();
  for (std::size_t row = 0; row < rows_model->size(); ++row) {
    if (const auto* item = store_.find_item(store, rows_model->at(row).id))
      if (const auto icon = library_icon_at_hand(store_, *item))
        update_library_row(*rows_model, row, *icon);
  }
  refresh_selected_game(library, store);
}

}  // namespace halvolauncher::handlers::library
