#pragma once

// The game session: at most one running game, its launch, its exit and its playtime.
//
// launch_game (UI thread) takes the game's play lease from the jobs owner (refused while any
// game is launched or runs: one launch at a time, whatever is selected) and starts run_game on
// the blocking pool: launch options, a session ticket, the cloud-save download, a
// fresh IPC token, environment and arguments, the process with its log; the running game is
// then published in the application state and on_game_exited waits for the process on a
// blocking-pool thread, steps the local playtime, reports the session, clears the running game
// and starts the cloud-save upload. Missing sign-in, offline mode, a refused ticket and a
// failed cloud download never stop a launch; only a failed process start does.
//
// A game belongs to the account signed in at its launch: the ticket, the cloud saves, the
// playtime report and the game's SDK connections use that account's session to the game's end,
// and the session holds it (SessionHost::holds) from the launch until the upload and the report
// after play are done or given up, so that a sign-out meanwhile revokes it only then.
//
// The play lease goes with the session: launching until the process starts, running until it
// ends, ending until the playtime report and the cloud upload are done; its end lets the library
// check the game again (an update found meanwhile is offered then). While it is held nothing
// changes the game's files (the owner refuses downloads, verifications, moves and uninstalls). The
// cloud upload is owed from the game's start: its record is written when the process has started
// (so that a crash or a quit while the game runs, or during its end work, still owes it), naming
// the process while it runs (a launcher started meanwhile holds the game: left_running.h), and
// cleared at its commit. Every launch, with cloud saves or not, signed in or not, also writes a
// record naming its process (core/launch/owed_playtime.h) as soon as it runs, removed once its
// playtime report is kept: a launcher started while it still runs holds it too.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "game_session/process.h"
#include "game_session/types.h"

namespace halvolauncher::game_session {

// Panel texts.
inline constexpr std::string_view kLaunchingTitle = "Iniciando jogo...";
inline constexpr std::string_view kLaunchingMessage = "Preparando sessão segura";
inline constexpr std::string_view kLaunchingButton = "INICIANDO...";
inline constexpr std::string_view kPlayingButton = "JOGANDO...";
inline constexpr std::string_view kPlayButton = "JOGAR";
// The play action's texts while its game runs.
inline constexpr std::string_view kRunningTitle = "Jogo em execução";
inline constexpr std::string_view kRunningMessage = "Divirta-se!";
inline constexpr std::string_view kStartFailedTitle = "Erro ao abrir jogo";
inline constexpr std::string_view kReadyTitle = "Pronto para jogar";
inline constexpr std::string_view kNoIpcToken = "Não foi possível gerar o token de sessão do jogo";
// The notice of an account that ended while its game runs (or its end work is under way).
inline constexpr std::string_view kAccountHeldTitle = "JOGO EM EXECUÇÃO";
inline constexpr std::string_view kAccountHeldMessage =
    "O jogo continua aberto com a conta que o iniciou.";
inline constexpr std::string_view kAccountHeldDetail =
    "Essa conta só é desconectada depois que o jogo fechar e seus saves e tempo de jogo forem "
    "enviados.";
// The same notice's detail when every session of the account ended at once (a sign-out of every
// device): its game's saves go up at the account's next sign-in.
inline constexpr std::string_view kAccountEndedEverywhereDetail =
    "Os saves do jogo serão enviados para a nuvem no próximo login dessa conta.";
// The same notice's detail when the account stays saved (an account switch).
inline constexpr std::string_view kAccountKeptDetail =
    "O tempo de jogo e os saves continuam sendo registrados nessa conta.";

// The launch's play lease, shared by the session's steps: its last copy's end releases the game
// (after the end work, also telling the host: SessionHost::play_released).
struct PlayHold {
  core::library::JobLease lease;
  Host host;
  core::GameId game;
  bool ended = false;  // the game ran and ended: its release tells the host
  PlayHold(core::library::JobLease l, Host h, core::GameId g)
      : lease(std::move(l)), host(std::move(h)), game(std::move(g)) {}
  PlayHold(const PlayHold&) = delete;
  PlayHold& operator=(const PlayHold&) = delete;
  ~PlayHold();
};
using SharedPlayHold = std::shared_ptr<PlayHold>;

// UI thread. `lease`: the game's play lease when the caller took it at its own first step (the
// play action); else it is taken here. Refused (warn log, panel untouched) while another game
// is launched or runs, or a job holds the game's folders; otherwise posts "INICIANDO..." and
// starts run_game on the blocking pool.
void launch_game(LaunchRequest request, Host host, core::library::JobLease lease = {});

// The session task (blocking); every outcome goes to the panel, notices and logs. `play` is the
// launch's lease (none: the session runs without one, as a test host may).
void run_game(LaunchRequest request, Host host, SharedPlayHold play = nullptr);

// 64 lowercase hexadecimal characters from 32 bytes of the OS random source.
base::Result<std::string> make_ipc_token();

// The session environment and arguments (see run_game).
struct SessionIdentity {
  core::GameId game_id;
  std::string api_url;
  std::string ipc_token;
  std::optional<core::auth::AuthUserInfo> user;
  std::optional<std::string> ticket;
};
std::vector<EnvPair> session_environment(const SessionIdentity& id,
                                         const std::vector<EnvPair>& extra);
std::vector<std::string> game_arguments(const std::vector<std::string>& configured,
                                        const std::optional<core::auth::AuthUserInfo>& user,
                                        const std::vector<std::string>& extra);

// What run_game hands to the exit watcher.
struct GameExitWatch {
  SpawnedGame game;
  core::GameId game_id;
  std::filesystem::path install_dir;
  // The launching account, when the launch was online; the upload needs its user too.
  std::optional<SessionAccount> account;
  bool cloud = false;
  Host host;
  // The launching account's session, held until the end work is done.
  SessionHolds::Hold hold;
  // The launch's play lease, held until the end work is done.
  SharedPlayHold play = nullptr;
  // The account owed an upload of the game before this session (its success is then told).
  bool owed_before = false;
  // The record naming the game's process (core/launch/owed_playtime.h), removed once its
  // playtime report is kept; empty when it could not be written.
  std::filesystem::path running_record;
};

// Blocking until the game has ended and the clean-up is done.
void on_game_exited(GameExitWatch watch);

// Adds to the game's local playtime, saves the configuration (a failure is logged) and returns
// the game's playtime text.
std::string record_playtime(const Host& host, const core::GameId& game_id, std::uint64_t seconds);
// Reports a session of at least the host's min_playtime_report to the backend in the background
// under the launching account (nothing without one: an offline or signed-out launch); `hold`
// is kept until the report is done. The report is owed (core/launch/owed_playtime.h) from
// before its request until the backend took it; a failed one is made at the account's next
// sign-in (report_owed_playtime). `running_record` (the game's record of its process) is
// removed once the report is kept, or at once when none is owed.
void submit_playtime(const Host& host, const std::optional<SessionAccount>& account,
                     const core::GameId& game_id, std::uint64_t seconds,
                     SessionHolds::Hold hold = {}, SharedPlayHold play = nullptr,
                     std::filesystem::path running_record = {});
// After the account signed in (blocking): the playtime reports it still owes, each removed once
// the backend took it.
void report_owed_playtime(const Host& host, const SessionAccount& account);
// core::auth::report_game_playtime (core/auth/game_calls.h); blocking. Logs a warning on failure
// and returns the error.
base::Status report_playtime(const core::auth::AuthClient& client, const std::string& token,
                             const core::GameId& game_id, std::uint64_t seconds);

}  // namespace halvolauncher::game_session
