#pragma once

// The settings' library-folder rows as the main window shows them. UI thread.

#include <memory>

namespace halvolauncher {

class LibraryFoldersService {
 public:
  virtual ~LibraryFoldersService() = default;
  // The main window's library-folder rows and the selected game's folder label, recomputed.
  virtual void refresh_main_library_folders() = 0;
};

// The stand-in a context holds until start-up wires the folder rows in (its member logs once that
// it ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<LibraryFoldersService> unwired_library_folders();
bool is_unwired(const LibraryFoldersService& service);

}  // namespace halvolauncher
