/*
 * Holds the place of the picture loads until start-up wires them. The window handles and store
 * rows passed in are not read, so a window keeps whatever pictures it had. Of all the members only
 * load_picture can tell its caller that nothing will come; the others return void.
 */
#include "context/services/pictures.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredPictures final : public PicturesService {
 public:
  void load_store_media(const ui::Weak<ui::MainWindow>&,
                        const std::vector<ui::StoreGameItem>&) override {
    HALVO_NOT_WIRED("PicturesService::load_store_media");
  }
  void load_store_home_media(const ui::Weak<ui::MainWindow>&, const std::vector<ui::StoreGameItem>&,
                             const std::vector<std::string>&) override {
    HALVO_NOT_WIRED("PicturesService::load_store_home_media");
  }
  void load_model_images(const ui::Weak<ui::MainWindow>&) override {
    HALVO_NOT_WIRED("PicturesService::load_model_images");
  }
  void load_selected_game_images(const ui::Weak<ui::MainWindow>&) override {
    HALVO_NOT_WIRED("PicturesService::load_selected_game_images");
  }
  void load_avatar_image(const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("PicturesService::load_avatar_image");
  }
  void load_profile_avatar(const std::string&, const std::string&,
                           ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("PicturesService::load_profile_avatar");
  }
  // The `done` callback is dropped uncalled. False is the caller's one sign of that, so code that
  // waits for the picture must look at the result.
  bool load_picture(const std::string&, std::uint32_t,
                    std::function<void(const QImage&)>) override {
    HALVO_NOT_WIRED("PicturesService::load_picture");
    return false;
  }
};

}  // namespace

std::shared_ptr<PicturesService> unwired_pictures() { return std::make_shared<UnwiredPictures>(); }
// Needs a live object: callers that hold a shared_ptr test it for null before they dereference it.
bool is_unwired(const PicturesService& service) {
  return typeid(service) == typeid(UnwiredPictures);
}

}  // namespace halvolauncher
