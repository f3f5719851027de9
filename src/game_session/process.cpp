/*
 * Builds the game's command line, environment and log file, then starts the process.
 * spawn_game_process checks the executable first and returns an error there, so a missing game
 * leaves the existing logs untouched. Only then does it move the old log aside, open a new one and
 * spawn the child with it as output. The name helpers reduce ids and user names to plain ASCII.
 */
#include "game_session/process.h"

#include <system_error>

#include "base/text.h"
#include "core/logging/logging.h"

namespace halvolauncher::game_session {

namespace fs = std::filesystem;

fs::path game_log_path(std::string_view game_id) {
  std::string name;
  for (std::size_t pos = 0; pos < game_id.size();) {
    auto d = base::text::decode_next(game_id, pos);
    char c = game_id[pos];
    bool keep = d.valid && d.length == 1 && (base::text::is_ascii_alnum(c) || c == '-');
    name.push_back(keep ? c : '_');
    // Steps over the whole decoded character, so a two-byte "é" gives one "_", not two. "/" and
    // "." are replaced too: "a/b.c" becomes "a_b_c" and adds no folder level.
    pos += d.length;
  }
  return core::logging::logs_dir() / "games" / (name + ".log");
}

fs::path previous_log_path(const fs::path& log) {
  return log.parent_path() / (log.stem().string() + ".previous.log");
}

std::string sdk_endpoint_name() {
  std::string user = "user";
  if (auto name = platform::process::getenv("USERNAME"); name && base::text::is_valid_utf8(*name)) {
    user.clear();
    // "ana.b" gives "anab"; a valid name without ASCII letters or digits leaves the bare prefix,
    // not "user".
    for (char c : *name)
      if (base::text::is_ascii_alnum(c)) user.push_back(c);
  }
  return "halvolauncher-sdk-" + user;
}

base::Result<SpawnedGame> spawn_game_process(GameProcessLaunch launch) {
  std::error_code ec;
  // Made absolute because the child gets install_dir as its working folder, where a relative path
  // could resolve differently.
  const fs::path exe = fs::absolute(launch.install_dir / launch.exec, ec).lexically_normal();
  if (ec || !fs::exists(fs::status(exe, ec)))
    return base::fail(std::string(kExecutableNotFound) + exe.string());

  platform::process::SpawnOptions options;
  auto& wrapper = launch.launch_options.wrapper;
  if (!wrapper.empty()) {
    options.program = wrapper.front();
    options.args.assign(wrapper.begin() + 1, wrapper.end());
    // Wrapper {"wrap", "-v"} runs "wrap" with "-v", the executable, then the game's arguments.
    options.args.push_back(exe.string());
  } else {
    options.program = exe.string();
  }
  options.args.insert(options.args.end(), launch.args.begin(), launch.args.end());
  options.args.insert(options.args.end(), launch.launch_options.launch_args.begin(),
                      launch.launch_options.launch_args.end());
  options.working_dir = launch.install_dir;
  options.env = std::move(launch.launch_options.launch_envs);
  options.env.insert(options.env.end(), launch.session_env.begin(), launch.session_env.end());

  // The log is always written; with the console option the output is also copied to the
  // launcher's standard output until the game ends.
  const fs::path log_path = game_log_path(launch.game_id);
  fs::create_directories(log_path.parent_path(), ec);
  if (ec) return base::fail(ec.message());
  // symlink_status doesn't follow links, so a dangling link is moved aside too. A failed rename is
  // ignored and doesn't stop the launch.
  if (fs::exists(fs::symlink_status(log_path, ec)))
    fs::rename(log_path, previous_log_path(log_path), ec);
  auto log = launch.show_console ? platform::process::OutputFile::create_copied_to_stdout(log_path)
                                 : platform::process::OutputFile::create(log_path);
  if (!log) return base::fail(std::string(kCannotCreateLog) + log_path.string(), log.error());
  // Points into the local `log`, which must stay alive until spawn returns.
  options.output = &*log;
  auto child = platform::process::spawn(options);
  if (!child) return base::fail(std::string(kCannotStart) + options.program, child.error());
  // Our copy of the log descriptor closes here; the game keeps its own.
  return SpawnedGame{std::move(*child), log_path};
}

}  // namespace halvolauncher::game_session
