#pragma once

// The library's download: one at a time, keyed by its own game. A start turns a status check
// (the verified manifest and the files still to fetch) into a task on the blocking pool; from
// the selected game's panel, whose last check the launcher keeps only the summary of, the task
// runs the check again first. The task runs the install job of core (fetch into the game's staging
// folder, commit into the game folder, prune orphans, write the installed marker). Pause keeps the
// staging folder for the next start; cancel deletes it. The outcome reaches the library panel only
// while its game is selected, and the download figures (bottom bar, downloads page) while it is
// still the launcher's download. UI-thread entry points.

#include <optional>

#include "core/ids.h"
#include "core/library/jobs.h"
#include "handlers/library/download_view.h"
#include "handlers/library/library.h"

namespace halvolauncher::handlers::library {

// Starts (or resumes) the launcher's paused download of `game` (empty: the selected game), else
// the download of the selected game: from `planned` when the check it waited for (a start from
// the download queue) hands it over through the jobs owner, else with a check of the task's own. A
// running download of another game is paused first; a start while an earlier task of the same game
// runs is refused.
void start_download(const SharedLibrary& lib, const core::GameId& game = {},
                    std::optional<core::library::PlannedStart> planned = std::nullopt);
// Pauses the running download, else resumes the paused one (or starts the selected game's).
void toggle_pause(const SharedLibrary& lib);
// Stops the launcher's download (else acts on the selected game) and deletes its staging folder
// off the UI thread: the running task of the game does it once it has stopped writing (also a
// task that a newer download replaced and that still winds down), else a removal task that holds
// the game as an uninstall does (a start meanwhile is refused). The cancelled state shows at once.
void cancel_download(const SharedLibrary& lib);

}  // namespace halvolauncher::handlers::library
