#pragma once

// The store's and the library's pictures. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/post.h"
#include "ui/store_game_item.h"

class QImage;

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class PicturesService {
 public:
  virtual ~PicturesService() = default;
  // Every picture of these store rows into the main window's store rows and records (and the
  // library pictures that follow from them).
  // Nothing once the window behind the handle is gone (so for every member below).
  virtual void load_store_media(const ui::Weak<ui::MainWindow>& main,
                                const std::vector<ui::StoreGameItem>& items) = 0;
  // The pictures the store home shows of these installed rows (the rows named in
  // `carousel_ids` are the featured carousel's); pictures a row holds are not loaded again.
  virtual void load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                                     const std::vector<ui::StoreGameItem>& items,
                                     const std::vector<std::string>& carousel_ids) = 0;
  // The library rows' icons and the selected game's pictures from the store rows.
  virtual void load_model_images(const ui::Weak<ui::MainWindow>& main) = 0;
  // The selected game's pictures only (after a selection moved in the rows).
  virtual void load_selected_game_images(const ui::Weak<ui::MainWindow>& main) = 0;
  // The signed-in user's avatar into the main window's `user_avatar`.
  virtual void load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) = 0;
  // The profile page's avatar, only while the page still shows `user_id`.
  virtual void load_profile_avatar(const std::string& url, const std::string& user_id,
                                   ui::Weak<ui::MainWindow> main) = 0;
  // One picture decoded at `width`, handed to `done` on the UI thread; false when the address is
  // refused or nothing loads.
  virtual bool load_picture(const std::string& url, std::uint32_t width,
                            std::function<void(const QImage&)> done) = 0;
};

// The stand-in a context holds until start-up wires the pictures in (each member logs once that
// it ran unwired and does nothing; load_picture is false), and whether `service` is it.
std::shared_ptr<PicturesService> unwired_pictures();
bool is_unwired(const PicturesService& service);

}  // namespace halvolauncher
