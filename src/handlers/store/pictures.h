#pragma once

// The store's pictures: which picture of a store row fills which role of the store area's rows
// and records, at which size the store home asks for each, and the rows' hold on the memory
// table's copies. The store rows hold a picture only while the memory table does: when the table
// drops it, the rows that share its pixels let go of it without telling the views (what a view
// shows stays shown), and a view that reads the row's field again (a delegate made for it) brings
// it back from the disk cache at the same size. UI thread.

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pictures/loader.h"
#include "pictures/row_index.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"

namespace halvolauncher::ui {
class MainWindow;
class StoreArea;
}  // namespace halvolauncher::ui

namespace halvolauncher::handlers::store {

using pictures::PictureSize;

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

// The width the game page loads a picture kind at.
std::uint32_t picture_width(StorePicture which);
// The address of a picture kind: the banner falls back to the thumbnail address, the thumbnail to
// the banner's; the trailer still is "<trailer_still_url>/vi/<id>/hqdefault.jpg". Empty: none.
std::string picture_url(const ui::StoreGameItem& item, StorePicture which,
                        std::string_view trailer_still_url);

using StoreModel = ui::RowModel<ui::StoreGameItem>;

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

// The store rows' pictures and their hold on the memory table's copies.
class StorePictures : public std::enable_shared_from_this<StorePictures> {
 public:
  // Writes a finished picture where it goes: the store rows and records, and whatever follows
  // from them.
  using Apply =
      std::function<void(const ui::StoreArea& store, const ui::Weak<ui::MainWindow>& main,
                         const std::string& game_id, StorePicture which, const QImage& image)>;
  StorePictures(pictures::Loader& loader, Apply apply);
  StorePictures(const StorePictures&) = delete;
  StorePictures& operator=(const StorePictures&) = delete;

  // Loads one picture kind of an item unless its row already holds it.
  void load(const ui::Weak<ui::MainWindow>& main, const ui::StoreGameItem& item, StorePicture which,
            PictureSize size, std::string_view trailer_still_url, bool allow_loopback_http);
  // Loads one store picture into the game's rows and records the rows as holders of the memory
  // table's copy, so that they let go of it when the table drops it.
  void request(StoreRequest request);

  // Writes one finished picture into every row and record of the game. A row or record that
  // holds a wider copy keeps it (the home and the game page ask for different sizes of the same
  // picture).
  void apply(const ui::StoreArea& store, const std::string& game_id, StorePicture which,
             const QImage& image);

  // The memory table dropped a picture: the store rows that share its pixels let go of them
  // without telling the views and remember how to ask again.
  void release_evicted(const std::string& key, const QImage& image);
  // Asks again for a picture the game's rows let go of; true when there was one. The request
  // runs after the current event (reads come from inside the model).
  bool restore_released(const std::string& game_id, StorePicture which);

  // The first row of a game in `store`, or null.
  const ui::StoreGameItem* find_item(StoreModel* store, const std::string& id);

  // Forgets every holder and released picture.
  void clear();

 private:
  void watch_reads(StoreModel& store);

  pictures::Loader& loader_;
  Apply apply_;
  pictures::RowIndex index_;
  // By memory-table key: the store rows given that picture, which let go of it when the table
  // drops it.
  std::unordered_map<std::string, std::vector<StoreRequest>> held_;
  // By game id and kind: pictures the rows let go of, asked for again when a view reads them.
  std::unordered_map<std::string, StoreRequest> released_;
  QPointer<QAbstractItemModel> observed_;  // the store model whose reads are watched
};

}  // namespace halvolauncher::handlers::store
