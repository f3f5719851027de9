/*
 * Stands in for the library until start-up wires the real one. Every member drops its arguments
 * and only reports the call, so rows, catalog and folder labels stay as they were. A caller that
 * waits for a refresh to show gets no signal that none took place.
 */
#include "context/services/library.h"

#include <typeinfo>

#include "context/services/stand_in.h"

namespace halvolauncher {
namespace {

class UnwiredLibrary final : public LibraryService {
 public:
  void refresh_library_view(const ui::Weak<ui::MainWindow>&, const LibraryView&) override {
    HALVO_NOT_WIRED("LibraryService::refresh_library_view");
  }
  void reload_catalog(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("LibraryService::reload_catalog");
  }
  void reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("LibraryService::reload_achievements");
  }
  void refresh_selected_game(const core::http::ClientOptions&) override {
    HALVO_NOT_WIRED("LibraryService::refresh_selected_game");
  }
  void refresh_main_library_folders() override {
    HALVO_NOT_WIRED("LibraryService::refresh_main_library_folders");
  }
};

}  // namespace

std::shared_ptr<LibraryService> unwired_library() { return std::make_shared<UnwiredLibrary>(); }
// The type compared is known only inside this file, which is why callers ask through this function
// instead of testing the class themselves.
bool is_unwired(const LibraryService& service) { return typeid(service) == typeid(UnwiredLibrary); }

}  // namespace halvolauncher
