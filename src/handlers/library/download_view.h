#pragma once

// What the library's download shows: the download figures (bottom bar, downloads page) and the
// selected game's panel at a start, a progress record, a pause, a cancel and an outcome. UI
// thread, except progress_sink's sink.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "core/ids.h"
#include "core/job.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {

// The user's text of a failure: its sentence, followed by the cause when the chain holds a
// reason a write fails for ("Espaço insuficiente em disco" for a full disk, else the system's
// own words for a read-only, refused, faulty or too-large write).
std::string failure_text(const base::Error& error);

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
void show_progress(const ui::LibraryArea& library, const core::job::JobProgress& progress,
                   std::uint64_t peak, bool panel, bool figures);

// The texts of a start; the panel's only while the game is selected. The figures start over:
// nothing of the previous download stays on them.
void show_start(const ui::LibraryArea& library, const core::GameId& game_id,
                const std::string& name, std::uint64_t total, bool panel);
// A pause requested now: the figures, and the panel when `panel`.
void show_paused_now(const ui::LibraryArea& library, bool panel);
// A cancel requested now (staging deleted): the figures when `figures`, the panel when `panel`.
void show_cancelled_now(const ui::LibraryArea& library, bool panel, bool figures);

// The outcomes, as the task reports them.
enum class Outcome { finished, paused, cancelled, interrupted };
// Writes an outcome's texts: the panel part when `panel`, the figures when `figures`.
void show_outcome(const ui::LibraryArea& library, Outcome outcome, const std::string& error,
                  bool panel, bool figures);

}  // namespace halvolauncher::handlers::library
