#pragma once

// The library's download: one at a time, keyed by its own game. The start turns the last status
// check (the verified manifest and the files still to fetch) into a task on the blocking pool
// that runs the install job of core (fetch into the game's staging folder, commit into the game
// folder, prune orphans, write the installed marker). Pause keeps the staging folder for the
// next start; cancel deletes it. The outcome reaches the library panel only while its game is
// selected, and the download figures (bottom bar, downloads page) while it is still the
// launcher's download.
// UI-thread entry points.

#include "core/ids.h"
#include "handlers/library/catalog.h"
#include "handlers/library/download_view.h"

namespace halvolauncher::handlers::library {

// Starts (or resumes) the download of the selected game from its last status check, or of the
// launcher's paused download of `game` (empty: the selected game). A running download of another
// game is paused first; a start while an earlier task of the same game runs is refused.
void start_download(const SharedLibrary& lib, const core::GameId& game = {});
// Pauses the running download, else resumes the paused one (or starts the selected game's).
void toggle_pause(const SharedLibrary& lib);
// Stops the launcher's download (else acts on the selected game) and deletes its staging folder
// off the UI thread: the running task of the game does it once it has stopped writing (also a
// task that a newer download replaced and that still winds down), else a removal task that holds
// the game as an uninstall does (a start meanwhile is refused). The cancelled state shows at once.
void cancel_download(const SharedLibrary& lib);

}  // namespace halvolauncher::handlers::library
