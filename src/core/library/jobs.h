#pragma once

// The owner of the games' jobs: which job holds which game's folders, whether the game runs, and
// the launcher's one download (the download queue). A job starts by taking a lease for its game
// and its kind; the owner refuses it, with the reason the UI shows, while another job holds the
// game or the game runs, and the lease's end releases the game. A download's lease also carries
// the cancel that came while its task ran: its end deletes the staging folder first, holding the
// game as removed meanwhile. Every change of what holds a game calls the change hook.
//
// Thread-safe: one mutex of its own, which calls nothing while held (no job control, no disk, no
// log, no hook), so it may be taken under the AppState lock. The change hook runs on the thread
// that made the change, after the mutex is released but maybe under the AppState lock. A lease
// that deletes a staging folder as it ends does that disk work on the thread that ends it, outside
// the mutex: end it outside any lock.
//
// Lifetime: the owner lives for the process (the AppState holds it); a lease lives for one job of
// one game, and only the job that took it keeps it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/content/records.h"
#include "core/downloader/plan.h"
#include "core/ids.h"
#include "core/job.h"

namespace halvolauncher::core::library {

// Why a job is refused while another one holds the game's folders.
inline constexpr std::string_view kWaitForWorkText =
    "Aguarde o download ou a verificação em andamento terminar.";
// Why a verification, a move, an uninstall or a version change is refused while the game runs.
inline constexpr std::string_view kCloseGameText =
    "Feche o jogo para verificar ou mover os arquivos.";
// Why a launch (or a join) is refused while a game is being launched or runs.
inline constexpr std::string_view kOtherGameText =
    "Feche o jogo em execução antes de iniciar outro.";

// What a lease holds a game for. An uninstall and the deletion of a cancelled download's staging
// folder (discard) both hold it as removed; play, from the launch's first step through the game's
// run to the end of its end work (playtime, cloud upload).
enum class JobKind { download, verify, move, uninstall, discard, play };

// What a game's properties window asks before it offers work on the installed files (a
// verification, a move, a switch to another version): one rule for the three, a move's (the game
// runs, or any job holds its folders). The lease each of them then takes is of its own kind.
inline constexpr JobKind kFileWork = JobKind::move;

// Where a play lease's game is: being launched (from the play action's first step to the
// process's start), running, or ended with its end work under way.
enum class PlayPhase { launching, running, ending };

// A refused lease: the text the UI shows, whether a running download task of the game is what
// holds it, and whether another launch or running game is (a play lease refused: one launch at a
// time).
struct Refusal {
  std::string_view reason = kWaitForWorkText;
  bool download_task = false;
  bool other_game = false;
};

// The one download of the launcher, kept apart from the selected game's state: its game, its
// control, and the plan and manifest it works on. It stays after a pause or an interruption (the
// next start resumes its staging folder) and goes with a finish or a cancel.
// The plan and the manifest are the shared ones of the status check that the start ran (never
// copied).
struct ActiveDownload {
  GameId game_id;
  job::JobControl control;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan;
  std::shared_ptr<const content::GameManifest> manifest;
  bool from_content_api = false;
  std::uint64_t serial = 0;  // tells a replaced download's task from the current one
};

namespace detail {
struct JobsState;
}

// A game held by one job, until the lease ends (its destructor, or release()). Move-only.
class JobLease {
 public:
  JobLease() = default;
  JobLease(JobLease&& other) noexcept;
  JobLease& operator=(JobLease&& other) noexcept;
  JobLease(const JobLease&) = delete;
  JobLease& operator=(const JobLease&) = delete;
  ~JobLease();

  bool held() const { return state_ != nullptr; }
  // Ends the lease now: a download's lease on which a cancel came deletes its staging folder
  // first (blocking), the game still held as removed until that is done.
  void release();
  // Ends the lease after deleting `staging` (blocking): a discard lease's folder.
  void remove_and_release(const std::filesystem::path& staging);
  // A play lease's game moves to `phase` (a play lease starts launching); nothing for another
  // kind. Calls the change hook.
  void set_phase(PlayPhase phase);

 private:
  friend class GameJobs;
  JobLease(std::shared_ptr<detail::JobsState> state, std::uint64_t id);
  std::shared_ptr<detail::JobsState> state_;
  std::uint64_t id_ = 0;
};

// A download the queue started: its lease (held until its task ends), its serial and the record
// it replaced (its plan and manifest may be their last holders: free them off the UI thread).
struct StartedDownload {
  JobLease lease;
  std::uint64_t serial = 0;
  std::optional<ActiveDownload> replaced;
};

// The end of a download task, settled with the queue.
struct DownloadEnd {
  // A cancel came that the job did not act on (paused or interrupted): the task ends as
  // cancelled, and its lease deletes the staging folder as it ends.
  bool cancelled = false;
  // The window's figures are this download's.
  bool shown = false;
  // The queue's starts and cancels so far: once acted_since() says another came, what this end
  // would show is stale (the window shows what that act wrote).
  std::uint64_t acts = 0;
  // What the queue let go of (the record of a finished or cancelled download, or the plan and
  // manifest of a paused one, whose record stays for the resume): free it after any lock.
  std::optional<ActiveDownload> dropped;
  std::shared_ptr<const content::GameManifest> manifest;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan;
};

// A cancel of the launcher's download (else of the fallback game).
struct CancelledDownload {
  GameId game;  // empty: nothing to cancel
  // When no task of the game runs: the lease under which the caller deletes the staging folder
  // (none while the game is removed already, or when the caller may not delete it).
  std::optional<JobLease> discard;
  std::optional<ActiveDownload> dropped;  // the cancelled record: free it after any lock
};

enum class PauseToggle { nothing, paused, resume };

// A status check's manifest and plan, handed by the check to the start from the download queue
// that waited for it (shared, never copied).
struct PlannedStart {
  GameId game_id;
  std::shared_ptr<const content::GameManifest> manifest;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan;
  bool from_content_api = false;
};
// The start that waits for a game's check: it runs with the plan the check hands it.
using QueuedStart = std::function<void(PlannedStart)>;

class GameJobs {
 public:
  GameJobs();

  // Why a job of `asked` kind may not hold the game now, or nothing. A download waits for a
  // download task, a move or a removal of the game (a verification does not hold it off); a
  // verification and an uninstall wait for any job and for a paused download of the game (its
  // staging folder in use); a move waits for any job; a discard waits for a download task (which
  // discards its own staging) or a removal. A download (an update), a verification, a move and an
  // uninstall are refused with kCloseGameText while a play lease holds the game, in any phase
  // (before any other reason). A play lease is refused with kOtherGameText while any game is being
  // launched or runs (one launch at a time, whatever game; other_game set), and while a download
  // task, a verification, a move or an uninstall holds the game.
  std::optional<Refusal> refusal(const GameId& game, JobKind asked) const;
  // The lease, or why not (the rule above), decided at once.
  std::expected<JobLease, Refusal> take(const GameId& game, JobKind asked);

  // Some job holds the game's folders (a download task, a verification, a move, a removal).
  bool busy(const GameId& game) const;
  // A download task of the game runs.
  bool downloading(const GameId& game) const;
  // Any download task runs.
  bool downloading() const;
  // Some game is held by a job of this kind.
  bool holds_any(JobKind kind) const;
  // The game's folder is being deleted.
  bool removing(const GameId& game) const;
  // The phase of the game's play lease, if one holds it (of two, a launch or a run before an end).
  std::optional<PlayPhase> play_phase(const GameId& game) const;

  // The download queue.
  // Starts `record` (its serial is given here) under a download lease, refused by the rule above;
  // a running download of another game is paused first (its staging kept). `staging` is what a
  // cancel that comes while the task runs deletes as the lease ends. The newest start is the one
  // the window's figures show.
  std::expected<StartedDownload, Refusal> start_download(ActiveDownload record,
                                                         std::filesystem::path staging);
  // The launcher's download record when it is of `game` (its plan and manifest shared).
  std::optional<ActiveDownload> active(const GameId& game) const;
  // The control of the launcher's download, if any (the quit pauses it).
  std::optional<job::JobControl> active_control() const;
  // Hands a task's own plan to the launcher's record while it is still that task's.
  void set_plan(std::uint64_t serial,
                std::shared_ptr<const std::vector<downloader::PlannedFile>> plan,
                std::shared_ptr<const content::GameManifest> manifest, bool from_content_api);
  // The window's figures are those of the download with this serial.
  bool shown(std::uint64_t serial) const;
  // A download was started or cancelled since the queue had made `acts` of them.
  bool acted_since(std::uint64_t acts) const;
  // The end of the task under `lease` (a download's, with its serial): `stopped` for a pause or
  // an interruption, `ended` for a finish or a cancel. The lease is released here, unless a cancel
  // came that it must still apply (then it holds the game as removed until it ends).
  DownloadEnd end_download(JobLease& lease, std::uint64_t serial, bool stopped, bool ended);
  // Cancels the launcher's download (else the fallback game's paused one): its control, the
  // cancel noted on the game's running task, else a discard lease (when `may_discard`); the
  // record goes.
  CancelledDownload cancel_download(const GameId& fallback, bool may_discard);
  // Pauses the running download, else names the paused one to resume; nothing when the launcher
  // has no download (the caller decides), `game` is the download's.
  struct Toggle {
    PauseToggle act = PauseToggle::nothing;
    GameId game;
  };
  Toggle toggle_pause();
  // A start from the download queue waits for the game's status check to store its plan (it
  // replaces a start that waited for another game's).
  void queue_start(const GameId& game, QueuedStart start);
  // The start that waited for `game`'s check, if one did (empty otherwise); it no longer waits.
  // The check hands it its plan, outside any lock.
  QueuedStart take_queued_start(const GameId& game);

  // The one change hook (replacing the last one; empty: none): called after every lease taken,
  // changed or released and every download record started or dropped, outside the mutex, on the
  // thread of the change. It must only post (it may run under the AppState lock).
  void on_change(std::function<void()> hook);

 private:
  // end_download's work under the mutex; whether it changed a hold or the record.
  bool end_download_locked(JobLease& lease, std::uint64_t serial, bool stopped, bool ended,
                           DownloadEnd& end);

  std::shared_ptr<detail::JobsState> state_;
};

}  // namespace halvolauncher::core::library
