#pragma once

// The library's pictures, taken from the store rows: each library row's icon, and the selected
// game's logo, cover, studio and art (width 1920; dropped when another game is selected by the
// time it arrives). The library rows keep their icons when the store rows let go of theirs.
// UI thread.

#include <functional>
#include <string>

#include "handlers/store/pictures.h"
#include "pictures/loader.h"
#include "pictures/row_index.h"

namespace halvolauncher::ui {
class LibraryArea;
class StoreArea;
}  // namespace halvolauncher::ui

namespace halvolauncher::handlers::library {

class LibraryPictures {
 public:
  // `local_backend`: whether plain loopback http is allowed for the art.
  LibraryPictures(pictures::Loader& loader, store::StorePictures& store,
                  std::function<bool()> local_backend);
  LibraryPictures(const LibraryPictures&) = delete;
  LibraryPictures& operator=(const LibraryPictures&) = delete;

  // The library rows' icons and the selected game's pictures.
  void load_model_images(const ui::StoreArea& store, const ui::LibraryArea& library);
  // The selected game's logo, cover, studio and art from its store row.
  void refresh_selected_game(const ui::StoreArea& store, const ui::LibraryArea& library);
  // The library rows of one game and, when it is the selected game, its pictures.
  void refresh_game(const ui::StoreArea& store, const ui::LibraryArea& library,
                    const std::string& game_id);

 private:
  void refresh_selected_game(const ui::LibraryArea& library, store::StoreModel* store);

  pictures::Loader& loader_;
  store::StorePictures& store_;
  std::function<bool()> local_backend_;
  std::string requested_art_;  // the game id of the newest library-art request
  pictures::RowIndex index_;
};

}  // namespace halvolauncher::handlers::library
