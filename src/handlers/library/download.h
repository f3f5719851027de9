#pragma once

// The library's download: one at a time, keyed by its own game. The start turns the last status
// check (the verified manifest and the files still to fetch) into a task on the blocking pool
// that fetches into the game's staging folder, commits it into the game folder, prunes orphans
// and writes the installed marker. Pause keeps the staging folder for the next start; cancel
// deletes it. The outcome reaches the library panel only while its game is selected, and the
// download figures (bottom bar, downloads page) while it is still the launcher's download.
// UI-thread entry points.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "core/job.h"
#include "handlers/library/catalog.h"

namespace halvolauncher::handlers::library {

// The user's text of a failure: its sentence, followed by the cause when the chain holds a
// reason a write fails for ("Espaço insuficiente em disco" for a full disk, else the system's
// own words for a read-only, refused, faulty or too-large write).
std::string failure_text(const core::Error& error);

// "s" + "s restantes" below a minute, "m " + "s" below an hour, else "h " + "m".
std::string format_time_left(std::uint64_t seconds);

// The highest network rate of one download, raised by every progress record.
using PeakCell = std::shared_ptr<std::atomic<std::uint64_t>>;
std::uint64_t raise_peak(std::atomic<std::uint64_t>& peak, std::uint64_t rate);

// The progress sink of one download (any thread): every record raises the download's peak at
// once; `show` runs on the UI thread at most once per kProgressFrame, with the newest record and
// the peak by then.
inline constexpr std::chrono::milliseconds kProgressFrame{100};
core::job::ProgressFn progress_sink(
    std::function<void(const core::job::JobProgress&, std::uint64_t peak)> show);

// One progress record of the download engine. `panel`: the download's game is the selected one
// (the status title and message follow it); `figures`: it is still the launcher's download.
void show_progress(const ui::MainWindow& main, const core::job::JobProgress& progress,
                   std::uint64_t peak, bool panel, bool figures);

}  // namespace halvolauncher::handlers::library

namespace halvolauncher::handlers::library {

// Starts (or resumes) the download of the selected game from its last status check, or of the
// launcher's paused download of `game` (empty: the selected game). A running download of another
// game is paused first; a start while an earlier task of the same game runs is refused.
void start_download(const SharedLibrary& lib, const std::string& game = {});
// Pauses the running download, else resumes the paused one (or starts the selected game's).
void toggle_pause(const SharedLibrary& lib);
// Stops the launcher's download (else acts on the selected game) and deletes its staging folder.
void cancel_download(const SharedLibrary& lib);

// The outcomes, as the task reports them.
enum class Outcome { finished, paused, cancelled, interrupted };
// Writes an outcome's texts: the panel part when `panel`, the figures when `figures`.
void show_outcome(const ui::MainWindow& main, Outcome outcome, const std::string& error, bool panel,
                  bool figures);

}  // namespace halvolauncher::handlers::library
