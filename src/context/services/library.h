#pragma once

// The library's view and jobs, as the other modules reach them.

#include <memory>

#include "context/app_state.h"
#include "core/http.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class LibraryService {
 public:
  virtual ~LibraryService() = default;
  // UI thread, from a copy of the state (library_view): the library's rows and panel, their
  // pictures and the properties windows' block reasons. Never hold the AppState lock around disk
  // work, a network call or a window write: copy out under the lock, do the work, and write the
  // window after releasing it.
  // The members that take the window's handle do nothing once the window is gone.
  virtual void refresh_library_view(const ui::Weak<ui::MainWindow>& main,
                                    const LibraryView& view) = 0;
  // UI thread: fetch "catalog.json" from the content base URL into the AppState.
  virtual void reload_catalog(const SharedAppState& state, ui::Weak<ui::MainWindow> main) = 0;
  // UI thread: the selected game's status check again (its branch changed in the game's
  // properties), with these HTTP settings.
  virtual void refresh_selected_game(const core::http::ClientOptions& http) = 0;
};

// The stand-in a context holds until start-up wires the library in (each member logs once that
// it ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<LibraryService> unwired_library();
bool is_unwired(const LibraryService& service);

}  // namespace halvolauncher
