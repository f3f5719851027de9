// The owner of the games' jobs: which job kind may take a game that another job holds or that
// runs (and why not), the change hook called after every change and outside the owner's mutex,
// the lease's end releasing the game and applying a cancel that came meanwhile, and the
// download queue (one download at a time, the serial the figures follow, the starts and cancels
// that make an end stale, the queued start).
#include "core/library/jobs.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace core = halvolauncher::core;
namespace library = halvolauncher::core::library;
namespace fs = std::filesystem;
using library::JobKind;

namespace {

const core::GameId kGame("alpha");
const core::GameId kOther("beta");

library::ActiveDownload record(const core::GameId& game) {
  library::ActiveDownload r;
  r.game_id = game;
  return r;
}

fs::path staging_with_file(const halvotest::TempDir& dir, const std::string& name) {
  const fs::path staging = dir.path() / name;
  fs::create_directories(staging / "data");
  std::ofstream(staging / "data/part.bin") << "kept bytes";
  return staging;
}

// What holds the game in a row of the table.
enum class Held {
  nothing,
  download,
  replaced_download,
  paused_download,
  verify,
  move,
  uninstall,
  discard,
  play,
  play_running,
  play_ending
};

// Puts the game in the held state; what keeps it so is returned (a lease, or nothing for the
// paused record, which the queue keeps).
std::optional<library::JobLease> hold(library::GameJobs& jobs, Held held) {
  switch (held) {
    case Held::nothing:
      return std::nullopt;
    case Held::download:
      return std::move(jobs.start_download(record(kGame), {}).value().lease);
    case Held::replaced_download: {
      // A newer download of another game took the record; this task still winds down.
      auto lease = std::move(jobs.start_download(record(kGame), {}).value().lease);
      (void)jobs.start_download(record(kOther), {}).value();
      return lease;
    }
    case Held::paused_download: {
      auto started = jobs.start_download(record(kGame), {}).value();
      jobs.end_download(started.lease, started.serial, true, false);
      return std::nullopt;
    }
    case Held::verify:
      return jobs.take(kGame, JobKind::verify).value();
    case Held::move:
      return jobs.take(kGame, JobKind::move).value();
    case Held::uninstall:
      return jobs.take(kGame, JobKind::uninstall).value();
    case Held::discard:
      return jobs.take(kGame, JobKind::discard).value();
    case Held::play:
      return jobs.take(kGame, JobKind::play).value();
    case Held::play_running:
    case Held::play_ending: {
      auto lease = jobs.take(kGame, JobKind::play).value();
      lease.set_phase(held == Held::play_running ? library::PlayPhase::running
                                                 : library::PlayPhase::ending);
      return lease;
    }
  }
  return std::nullopt;
}

TEST(GameJobs, EachKindIsAllowedOrRefusedByWhatHoldsTheGame) {
  constexpr JobKind kAsked[] = {JobKind::download,  JobKind::verify,  JobKind::move,
                                JobKind::uninstall, JobKind::discard, JobKind::play};
  const char* kAskedNames[] = {"download", "verify", "move", "uninstall", "discard", "play"};
  // W: refused with the wait text, C: with the close-the-game text, P: the same as one launch at a
  // time (another game's launch is refused too), -: allowed. Order of kAsked.
  const struct {
    const char* what;
    Held held;
    const char* refused;
  } rows[] = {
      {"nothing", Held::nothing, "------"},
      // A running task refuses everything; a cancel notes itself on the task instead of a discard.
      {"a download task", Held::download, "WWWWWW"},
      {"a replaced download task winding down", Held::replaced_download, "WWWWWW"},
      // A paused download's staging folder is in use for a verification and an uninstall; a
      // resume, a move, a cancel's discard and a launch go ahead.
      {"a paused download", Held::paused_download, "-W-W--"},
      // A verification does not hold off a download, nor a cancel's discard.
      {"a verification", Held::verify, "-WWW-W"},
      {"a move", Held::move, "WWWW-W"},
      {"an uninstall", Held::uninstall, "WWWWWW"},
      // A discard deletes the staging folder only: the installed game may be launched.
      {"a discarded staging folder", Held::discard, "WWWWW-"},
      // A game being launched, run or ended holds off whatever changes its files, an update's
      // download too (a cancel's discard touches only the staging folder); a launch or a run
      // holds off every other launch, the end work none.
      {"the game being launched", Held::play, "CCCC-P"},
      {"the running game", Held::play_running, "CCCC-P"},
      {"the game's end work", Held::play_ending, "CCCC--"},
  };
  for (const auto& row : rows) {
    for (std::size_t a = 0; a < std::size(kAsked); ++a) {
      SCOPED_TRACE(std::string(row.what) + " against " + kAskedNames[a]);
      library::GameJobs jobs;
      auto held = hold(jobs, row.held);
      const auto refused = jobs.refusal(kGame, kAsked[a]);
      const auto other = jobs.refusal(kOther, kAsked[a]);
      auto taken = jobs.take(kGame, kAsked[a]);
      const bool expected = row.refused[a] != '-';
      EXPECT_EQ(refused.has_value(), expected);
      EXPECT_EQ(!taken.has_value(), expected);
      if (refused) {
        EXPECT_EQ(refused->reason, row.refused[a] == 'W'   ? library::kWaitForWorkText
                                   : row.refused[a] == 'P' ? library::kOtherGameText
                                                           : library::kCloseGameText);
        EXPECT_EQ(refused->download_task,
                  row.held == Held::download || row.held == Held::replaced_download);
        EXPECT_EQ(refused->other_game, row.refused[a] == 'P');
      }
      // Another game is never held by this one's job, but for one launch at a time.
      if (row.held != Held::replaced_download) {
        EXPECT_EQ(other.has_value(), row.refused[a] == 'P');
      }
    }
  }
}

// The hook runs after each change that can alter a refusal, outside the owner's mutex (it reads
// the owner itself here, which would deadlock under the mutex) and seeing the change made.
TEST(GameJobs, TheChangeHookRunsAfterEveryChangeOutsideTheMutex) {
  library::GameJobs jobs;
  int calls = 0;
  std::optional<library::Refusal> seen;
  jobs.on_change([&] {
    ++calls;
    seen = jobs.refusal(kGame, JobKind::move);
  });
  std::optional<library::JobLease> lease;
  std::uint64_t serial = 0;
  const struct {
    const char* what;
    std::function<void()> change;
    std::optional<std::string_view> reason;  // the move's refusal the hook saw
  } steps[] = {
      {"a move taken", [&] { lease = jobs.take(kGame, JobKind::move).value(); },
       library::kWaitForWorkText},
      {"the move released", [&] { lease->release(); }, std::nullopt},
      {"a play lease taken", [&] { lease = jobs.take(kGame, JobKind::play).value(); },
       library::kCloseGameText},
      {"the play lease dropped", [&] { lease.reset(); }, std::nullopt},
      {"a download started",
       [&] {
         auto started = jobs.start_download(record(kGame), {}).value();
         serial = started.serial;
         lease = std::move(started.lease);
       },
       library::kWaitForWorkText},
      {"its task ended paused", [&] { (void)jobs.end_download(*lease, serial, true, false); },
       std::nullopt},
      {"the paused download cancelled", [&] { (void)jobs.cancel_download(kGame, false); },
       std::nullopt},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    calls = 0;
    seen.reset();
    step.change();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(seen ? std::optional(seen->reason) : std::nullopt, step.reason);
  }
  // A refused take, a look and a cleared hook call nothing.
  lease = jobs.take(kGame, JobKind::verify).value();
  calls = 0;
  EXPECT_FALSE(jobs.take(kGame, JobKind::move).has_value());
  (void)jobs.busy(kGame);
  EXPECT_EQ(calls, 0);
  jobs.on_change(nullptr);
  lease.reset();
  EXPECT_EQ(calls, 0);
}

TEST(GameJobs, ALeaseHoldsTheGameUntilItEnds) {
  library::GameJobs jobs;
  auto moving = jobs.take(kGame, JobKind::move);
  ASSERT_TRUE(moving.has_value());
  EXPECT_TRUE(jobs.busy(kGame));
  EXPECT_FALSE(jobs.removing(kGame));
  // A moved lease is the same hold; the emptied one releases nothing.
  library::JobLease moved = std::move(*moving);
  moving->release();
  EXPECT_FALSE(moving->held());
  EXPECT_TRUE(jobs.take(kGame, JobKind::verify).error().reason == library::kWaitForWorkText);
  moved.release();
  EXPECT_FALSE(jobs.busy(kGame));
  {
    auto removing = jobs.take(kGame, JobKind::uninstall).value();
    EXPECT_TRUE(jobs.removing(kGame));
  }
  EXPECT_FALSE(jobs.removing(kGame));
  EXPECT_TRUE(jobs.take(kGame, JobKind::verify).has_value());
}

TEST(GameJobs, ACancelThatCameWhileTheTaskRanDeletesTheStagingFolderAsTheLeaseEnds) {
  halvotest::TempDir dir;
  const struct {
    const char* what;
    bool settled;  // the task settles its end with the queue first
    bool stopped;  // the job stopped early (paused or interrupted) rather than ending
    bool discards;
  } cases[] = {
      {"a paused task", true, true, true},
      {"a finished task (the job acted on the cancel itself)", true, false, false},
      {"a task that ends without settling", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    library::GameJobs jobs;
    const fs::path staging = staging_with_file(dir, "staging");
    auto started = jobs.start_download(record(kGame), staging).value();
    auto control = jobs.active_control();
    ASSERT_TRUE(control.has_value());
    // The cancel is noted on the running task: no discard of its own.
    auto cancel = jobs.cancel_download(core::GameId(), true);
    EXPECT_EQ(cancel.game, kGame);
    EXPECT_FALSE(cancel.discard.has_value());
    ASSERT_TRUE(cancel.dropped.has_value());
    EXPECT_TRUE(control->cancel_requested());
    EXPECT_FALSE(jobs.active_control().has_value());
    EXPECT_TRUE(fs::exists(staging / "data/part.bin")) << "the task still writes into it";
    if (c.settled) {
      const auto end = jobs.end_download(started.lease, started.serial, c.stopped, !c.stopped);
      EXPECT_EQ(end.cancelled, c.discards);
      // Until the folder is gone the game is held as removed: no new start meanwhile.
      EXPECT_EQ(jobs.removing(kGame), c.discards);
      EXPECT_EQ(jobs.refusal(kGame, JobKind::download).has_value(), c.discards);
    }
    started.lease.release();
    EXPECT_EQ(fs::exists(staging), !c.discards);
    EXPECT_FALSE(jobs.busy(kGame));
    EXPECT_TRUE(jobs.start_download(record(kGame), {}).has_value());
    fs::remove_all(staging);
  }
}

TEST(GameJobs, ACancelWithoutATaskTakesADiscardLeaseOnce) {
  halvotest::TempDir dir;
  library::GameJobs jobs;
  // Nothing to cancel: no download and no selected game.
  EXPECT_TRUE(jobs.cancel_download(core::GameId(), true).game.empty());
  // A paused download: the cancel drops its record and hands over the deletion.
  auto started = jobs.start_download(record(kGame), {}).value();
  jobs.end_download(started.lease, started.serial, true, false);
  ASSERT_TRUE(jobs.active(kGame).has_value());
  auto cancel = jobs.cancel_download(kOther, true);
  EXPECT_EQ(cancel.game, kGame) << "the launcher's download before the selected game";
  ASSERT_TRUE(cancel.discard.has_value());
  EXPECT_FALSE(jobs.active(kGame).has_value());
  EXPECT_TRUE(jobs.removing(kGame));
  // A second cancel while the folder is deleted adds no deletion of its own.
  EXPECT_FALSE(jobs.cancel_download(kGame, true).discard.has_value());
  // One that may not delete (no pool to run it) takes no lease.
  EXPECT_FALSE(jobs.cancel_download(kOther, false).discard.has_value());
  const fs::path staging = staging_with_file(dir, "staging");
  cancel.discard->remove_and_release(staging);
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(jobs.busy(kGame));
}

TEST(GameJobs, ANewStartPausesTheRunningDownloadOfAnotherGameOnly) {
  library::GameJobs jobs;
  auto first = jobs.start_download(record(kGame), {}).value();
  const auto first_control = jobs.active_control().value();
  EXPECT_FALSE(first_control.stop_requested());
  EXPECT_TRUE(jobs.shown(first.serial));
  EXPECT_TRUE(jobs.downloading(kGame));
  // A start of the same game while its task runs is refused and pauses nothing.
  auto again = jobs.start_download(record(kGame), {});
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().download_task);
  EXPECT_FALSE(first_control.stop_requested());

  auto second = jobs.start_download(record(kOther), {}).value();
  EXPECT_TRUE(first_control.stop_requested());
  EXPECT_FALSE(first_control.cancel_requested()) << "paused: its staging is kept";
  ASSERT_TRUE(second.replaced.has_value());
  EXPECT_EQ(second.replaced->game_id, kGame);
  EXPECT_GT(second.serial, first.serial);
  EXPECT_TRUE(jobs.shown(second.serial));
  EXPECT_FALSE(jobs.shown(first.serial));
  // The replaced task ends: the new download stays the launcher's.
  const auto end = jobs.end_download(first.lease, first.serial, true, false);
  EXPECT_FALSE(end.shown);
  EXPECT_FALSE(end.dropped.has_value());
  EXPECT_TRUE(jobs.active(kOther).has_value());
  EXPECT_FALSE(jobs.downloading(kGame));
  EXPECT_TRUE(jobs.downloading());

  // A download whose task has ended (its record kept for the resume) is not paused by the next
  // start.
  library::GameJobs fresh;
  auto ended = fresh.start_download(record(kGame), {}).value();
  fresh.end_download(ended.lease, ended.serial, true, false);
  const auto ended_control = fresh.active_control().value();
  auto next = fresh.start_download(record(kOther), {}).value();
  EXPECT_FALSE(ended_control.stop_requested());
  EXPECT_EQ(next.replaced->game_id, kGame);
}

TEST(GameJobs, TheRecordKeepsItsPlanForItsOwnTaskAndDropsItAtTheEnd) {
  library::GameJobs jobs;
  auto started = jobs.start_download(record(kGame), {}).value();
  auto plan = std::make_shared<const std::vector<core::downloader::PlannedFile>>(1);
  auto manifest = std::make_shared<const core::content::GameManifest>();
  jobs.set_plan(started.serial + 1, plan, manifest, true);
  EXPECT_EQ(jobs.active(kGame)->plan, nullptr) << "another task's plan";
  jobs.set_plan(started.serial, plan, manifest, true);
  EXPECT_EQ(jobs.active(kGame)->plan, plan);
  EXPECT_TRUE(jobs.active(kGame)->from_content_api);
  EXPECT_FALSE(jobs.active(kOther).has_value());
  // Paused: the record stays for the resume, without its plan and manifest.
  auto end = jobs.end_download(started.lease, started.serial, true, false);
  EXPECT_TRUE(end.shown);
  EXPECT_EQ(end.plan, plan);
  EXPECT_EQ(end.manifest, manifest);
  ASSERT_TRUE(jobs.active(kGame).has_value());
  EXPECT_EQ(jobs.active(kGame)->plan, nullptr);
  // Finished: the record goes.
  auto again = jobs.start_download(record(kGame), {}).value();
  end = jobs.end_download(again.lease, again.serial, false, true);
  ASSERT_TRUE(end.dropped.has_value());
  EXPECT_FALSE(jobs.active(kGame).has_value());
  EXPECT_FALSE(jobs.active_control().has_value());
}

// An end tells what it shows from what came after it: a start or a cancel since makes it stale;
// another task's end, a refused start and a pause toggle do not.
TEST(GameJobs, AnEndIsStaleOnceADownloadWasStartedOrCancelledSince) {
  library::GameJobs jobs;
  auto replaced = jobs.start_download(record(kOther), {}).value();
  auto started = jobs.start_download(record(kGame), {}).value();
  const auto end = jobs.end_download(started.lease, started.serial, true, false);
  EXPECT_FALSE(jobs.acted_since(end.acts));
  jobs.end_download(replaced.lease, replaced.serial, true, false);
  (void)jobs.toggle_pause();
  (void)jobs.take(kGame, JobKind::verify);
  auto held = jobs.take(kOther, JobKind::move).value();
  EXPECT_FALSE(jobs.start_download(record(kOther), {}).has_value());
  EXPECT_FALSE(jobs.acted_since(end.acts));
  held.release();

  auto cancelled = jobs.cancel_download(kGame, true);
  EXPECT_EQ(cancelled.game, kGame);
  EXPECT_TRUE(jobs.acted_since(end.acts));
  cancelled.discard.reset();

  auto again = jobs.start_download(record(kGame), {}).value();
  const auto finished = jobs.end_download(again.lease, again.serial, false, true);
  EXPECT_FALSE(jobs.acted_since(finished.acts));
  (void)jobs.start_download(record(kOther), {}).value();
  EXPECT_TRUE(jobs.acted_since(finished.acts));
}

TEST(GameJobs, ThePauseToggleAndTheQueuedStart) {
  library::GameJobs jobs;
  EXPECT_EQ(jobs.toggle_pause().act, library::PauseToggle::nothing);
  auto started = jobs.start_download(record(kGame), {}).value();
  auto toggle = jobs.toggle_pause();
  EXPECT_EQ(toggle.act, library::PauseToggle::paused);
  EXPECT_EQ(toggle.game, kGame);
  EXPECT_TRUE(jobs.active_control()->stop_requested());
  // Stopped and still winding down: nothing to pause or resume yet.
  EXPECT_EQ(jobs.toggle_pause().act, library::PauseToggle::nothing);
  jobs.end_download(started.lease, started.serial, true, false);
  toggle = jobs.toggle_pause();
  EXPECT_EQ(toggle.act, library::PauseToggle::resume);
  EXPECT_EQ(toggle.game, kGame);

  jobs.queue_start(kGame, [](library::PlannedStart) {});
  EXPECT_FALSE(jobs.take_queued_start(kOther));
  EXPECT_TRUE(jobs.take_queued_start(kGame));
  EXPECT_FALSE(jobs.take_queued_start(kGame)) << "taken once";
  // The start that waits is the one the check runs with its plan; a start queued for another
  // game replaces it.
  std::vector<std::string> ran;
  jobs.queue_start(kGame, [&](library::PlannedStart p) { ran.push_back("a:" + p.game_id.str()); });
  jobs.queue_start(kOther, [&](library::PlannedStart p) { ran.push_back("b:" + p.game_id.str()); });
  EXPECT_FALSE(jobs.take_queued_start(kGame));
  auto start = jobs.take_queued_start(kOther);
  ASSERT_TRUE(start);
  start(library::PlannedStart{kOther, nullptr, nullptr, false});
  EXPECT_EQ(ran, std::vector<std::string>{"b:" + kOther.str()});
}

// Leases taken and ended on many threads: never two holders of a game's folders at once.
TEST(GameJobs, OneHolderAtATimeAcrossThreads) {
  library::GameJobs jobs;
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  constexpr JobKind kKinds[] = {JobKind::move, JobKind::verify, JobKind::uninstall};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, kind = kKinds[i % 3]] {
      for (int n = 0; n < 2000; ++n) {
        auto lease = jobs.take(kGame, kind);
        if (!lease) continue;
        ++taken;
        const int now = ++holders;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --holders;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_GT(taken.load(), 0);
  EXPECT_FALSE(jobs.busy(kGame));
}

}  // namespace
