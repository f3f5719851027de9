#pragma once

// The game session: at most one running game, its launch, its exit and its playtime.
//
// launch_game (UI thread) refuses a second game, marks the session as launching and starts
// run_game on the blocking pool: launch options, a session ticket, the cloud-save download, a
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
// The same notice's detail when the account stays saved (an account switch).
inline constexpr std::string_view kAccountKeptDetail =
    "O tempo de jogo e os saves continuam sendo registrados nessa conta.";

// UI thread. Refuses (warn log) while a game runs or launches; otherwise marks Launching,
// posts "INICIANDO..." and starts run_game on the blocking pool.
void launch_game(LaunchRequest request, Host host);

// The session task (blocking); every outcome goes to the panel, notices and logs.
void run_game(LaunchRequest request, Host host);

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
};

// Blocking until the game has ended and the clean-up is done.
void on_game_exited(GameExitWatch watch);

// Adds to the game's local playtime, saves the configuration (a failure is logged) and returns
// the game's playtime text.
std::string record_playtime(const Host& host, const core::GameId& game_id, std::uint64_t seconds);
// Reports a session of at least the host's min_playtime_report to the backend in the background
// under the launching account (nothing without one: an offline or signed-out launch); `hold`
// is kept until the report is done.
void submit_playtime(const Host& host, const std::optional<SessionAccount>& account,
                     const core::GameId& game_id, std::uint64_t seconds,
                     SessionHolds::Hold hold = {});
// core::auth::report_game_playtime (core/auth/game_calls.h); blocking. Logs a warning on failure
// and returns the error.
base::Status report_playtime(const core::auth::AuthClient& client, const std::string& token,
                             const core::GameId& game_id, std::uint64_t seconds);

}  // namespace halvolauncher::game_session
