#pragma once

// Starting a game's process: its program (or the user's wrapper command), arguments, working
// folder, environment, and its game log ("games/<id>.log" in the logs folder, the previous
// session's log beside it as "<id>.previous.log"). Blocking; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/launch/launch_options.h"
#include "game_session/types.h"
#include "platform/process.h"

namespace halvolauncher::game_session {

inline constexpr std::string_view kExecutableNotFound = "Executável não encontrado em: ";
inline constexpr std::string_view kCannotCreateLog = "não foi possível criar o log do jogo ";
inline constexpr std::string_view kCannotStart = "Falha ao iniciar o jogo: ";

struct GameProcessLaunch {
  std::string game_id;
  std::filesystem::path install_dir;
  std::string exec;
  std::vector<std::string> args;
  std::vector<EnvPair> session_env;
  core::launch::launch_options::ParsedLaunchOptions launch_options;
  bool show_console = false;
};

struct SpawnedGame {
  platform::process::Child child;
  std::optional<std::filesystem::path> log_path;
};

// Program: the wrapper's first token (its other tokens, then the executable, follow as
// arguments), else the executable install_dir/exec. Arguments: `args`, then the launch
// options' arguments. Environment: the launcher's, then the launch options' pairs, then the
// session's (which win). Standard output and error go to the game log (the old log moved aside
// first), with the console option also to the launcher's standard output until the game ends;
// standard input is /dev/null.
base::Result<SpawnedGame> spawn_game_process(GameProcessLaunch launch);

// <logs>/games/<id>.log, every character of the id but ASCII letters, digits and "-" as "_".
std::filesystem::path game_log_path(std::string_view game_id);
// The log of the session before: "<stem>.previous.log" beside it.
std::filesystem::path previous_log_path(const std::filesystem::path& log);

// "halvolauncher-sdk-" and the ASCII letters and digits of USERNAME ("user" when USERNAME is
// unset or not valid UTF-8).
std::string sdk_endpoint_name();

}  // namespace halvolauncher::game_session
