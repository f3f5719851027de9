// The game's process and log: a real child (tests/programs/test_game) started with its
// arguments, environment, working folder and log, and its end noticed.
#include "game_session/process.h"

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace gs = halvolauncher::game_session;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::ScopedEnv;
using halvotest::TempDir;

namespace {

// Members are built in the order declared and destroyed in reverse: `logs` and `install` need the
// path of `tmp`, and the variable is restored before the folder goes.
struct GameProcess : ::testing::Test {
  TempDir tmp;
  ScopedEnv logs{"HALVOLAUNCHER_LOGS_DIR", (tmp.path() / "logs").c_str()};
  // The space in the name is deliberate: a start that split its command or working folder on
  // blanks would fail these tests.
  fs::path install = tmp.path() / "game dir";

  void SetUp() override {
    fs::create_directories(install / "bin");
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "bin/game");
  }

  // The smallest launch that works; `exec` is relative to `install_dir`. Tests add arguments,
  // environment or a wrapper to the returned copy.
  gs::GameProcessLaunch launch(std::string game_id = "test-game") {
    gs::GameProcessLaunch s;
    s.game_id = std::move(game_id);
    s.install_dir = install;
    s.exec = "bin/game";
    return s;
  }

  // Runs to the end and returns the exit status.
  static int finish(gs::SpawnedGame& game) {
    // The limit keeps a stuck game from hanging the run. A timeout gives -1, which matches none of
    // the exit codes the tests expect.
    auto status = game.child.wait_for(std::chrono::seconds(20));
    EXPECT_TRUE(status.has_value());
    return status.value_or(-1);
  }
};

TEST_F(GameProcess, LogNamesAndEndpoint) {
  // The slash and the dot each become an underscore, while the hyphen in the next case stays. The
  // "ü" there takes two bytes in UTF-8 but gives a single underscore, so replacement goes by
  // character, not by byte.
  EXPECT_EQ(gs::game_log_path("a/b.c"), tmp.path() / "logs/games/a_b_c.log");
  EXPECT_EQ(gs::game_log_path("über-1"), tmp.path() / "logs/games/_ber-1.log");
  EXPECT_EQ(gs::previous_log_path(tmp.path() / "x/a_b_c.log"), tmp.path() / "x/a_b_c.previous.log");
  {
    // A null value stands for an unset variable, which gives the fallback "user". A name that is
    // set but loses all its characters, as in the last block, gives an empty ending and not the
    // fallback.
    ScopedEnv u("USERNAME", nullptr);
    EXPECT_EQ(gs::sdk_endpoint_name(), "halvolauncher-sdk-user");
  }
  {
    // The dot and the underscore are dropped, not replaced: "Ana.Maria_2" becomes "AnaMaria2".
    ScopedEnv u("USERNAME", "Ana.Maria_2");
    EXPECT_EQ(gs::sdk_endpoint_name(), "halvolauncher-sdk-AnaMaria2");
  }
  {
    ScopedEnv u("USERNAME", "Ñç");
    EXPECT_EQ(gs::sdk_endpoint_name(), "halvolauncher-sdk-");
  }
}

TEST_F(GameProcess, ArgumentsEnvironmentFolderAndLog) {
  auto s = launch();
  s.args = {"--username", "alice"};
  s.launch_options.launch_envs = {{"FOO", "1"}, {"LAUNCH_ONLY", "x y"}};
  s.launch_options.launch_args = {"-fps", "60"};
  // FOO is also set to 1 by the launch options. The session's value must win, so the log has to
  // show FOO=2 and no FOO=1.
  s.session_env = {{"HALVO_GAME_ID", "test-game"}, {"FOO", "2"}};
  // `env` sets the variable and then becomes the game through exec, so exit code 3, the working
  // folder and the arguments must come through the wrapper unchanged.
  s.launch_options.wrapper = {"/usr/bin/env", "LAUNCH_WRAPPED=1"};
  ScopedEnv exit_code("TEST_GAME_EXIT", "3");
  auto game = gs::spawn_game_process(s);
  ASSERT_TRUE(game.has_value()) << game.error().chain();
  ASSERT_TRUE(game->log_path.has_value());
  EXPECT_EQ(*game->log_path, tmp.path() / "logs/games/test-game.log");
  EXPECT_EQ(finish(*game), 3);
  const std::string log = read_file(*game->log_path);
  // One search over four adjacent lines also proves the order: the launch's own arguments first,
  // then those of the launch options.
  EXPECT_NE(log.find("arg=--username\narg=alice\narg=-fps\narg=60\n"), std::string::npos) << log;
  EXPECT_NE(log.find("cwd=" + install.string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("env FOO=2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("env FOO=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("env LAUNCH_ONLY=x y\n"), std::string::npos) << log;
  EXPECT_NE(log.find("env LAUNCH_WRAPPED=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("env HALVO_GAME_ID=test-game\n"), std::string::npos) << log;
  EXPECT_NE(log.find("stderr line\n"), std::string::npos) << log;
}

TEST_F(GameProcess, LogRotatesOneSessionBack) {
  for (const char* text : {"first", "second", "third"}) {
    auto s = launch();
    s.args = {text};
    auto game = gs::spawn_game_process(s);
    ASSERT_TRUE(game.has_value()) << game.error().chain();
    // Each game ends before the next start, so a log is complete when it is moved aside.
    finish(*game);
  }
  const fs::path games = tmp.path() / "logs/games";
  // Three sessions leave two files: "third" in the current log, "second" in the previous one, and
  // "first" is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(games), fs::directory_iterator()), 2);
  EXPECT_NE(read_file(games / "test-game.log").find("arg=third"), std::string::npos);
  EXPECT_NE(read_file(games / "test-game.previous.log").find("arg=second"), std::string::npos);
}

// The launcher's standard output goes to `file` while the game starts (the copy keeps its own
// handle on it).
gs::SpawnedGame spawn_with_stdout_in(const gs::GameProcessLaunch& launch, const fs::path& file) {
  // Text still buffered by this process must go out before the descriptor changes; otherwise it
  // could land in `file` and spoil the comparison with the game's log.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  // Both cases use the same path, so truncating gives each an empty file to start from.
  const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(target, STDOUT_FILENO);
  ::close(target);
  auto game = gs::spawn_game_process(launch);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(game.has_value()) << game.error().chain();
  return std::move(*game);
}

TEST_F(GameProcess, TheLogIsAlwaysWrittenAndTheConsoleAlsoCopiesItToTheLaunchersOutput) {
  struct Case {
    bool console;
    bool copied;
  } cases[] = {{false, false}, {true, true}};
  // The order of the cases counts: the check after the loop expects the session without a console
  // in the previous log.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.console ? "console" : "no console");
    auto s = launch();
    s.show_console = c.console;
    s.args = {c.console ? "with-console" : "without-console"};
    const fs::path out = tmp.path() / "launcher-stdout.txt";
    auto game = spawn_with_stdout_in(s, out);
    ASSERT_TRUE(game.log_path.has_value());
    EXPECT_EQ(*game.log_path, tmp.path() / "logs/games/test-game.log");
    EXPECT_EQ(finish(game), 0);
    const std::string arg = std::string("arg=") + s.args.front() + "\n";
    // The copy ends once the game has closed its output.
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          const std::string log = read_file(*game.log_path);
          return log.find(arg) != std::string::npos &&
                 log.find("stderr line\n") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << read_file(*game.log_path);
    if (c.copied) {
      // The copy may still be running when the game has exited, so the whole contents are compared
      // repeatedly until they match or the time is up.
      ASSERT_TRUE(halvotest::wait_until([&] { return read_file(out) == read_file(*game.log_path); },
                                        std::chrono::seconds(20)))
          << read_file(out);
    } else {
      EXPECT_EQ(read_file(out), "");
    }
  }
  // The console session's log moved the one before aside.
  EXPECT_NE(read_file(tmp.path() / "logs/games/test-game.previous.log").find("arg=without-console"),
            std::string::npos);
}

TEST_F(GameProcess, StartFailures) {
  auto missing = launch();
  missing.exec = "bin/nope";
  auto got = gs::spawn_game_process(missing);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(),
            "Executável não encontrado em: " + (install / "bin/nope").string());
  // A missing executable is found before anything is prepared: not even the log folder has been
  // created.
  EXPECT_FALSE(fs::exists(tmp.path() / "logs/games"));

  auto bad_wrapper = launch();
  // The game itself exists here, so the failure comes from the wrapper, and the message must name
  // that program. The underlying reason is kept among the causes.
  bad_wrapper.launch_options.wrapper = {"no-such-wrapper-program"};
  got = gs::spawn_game_process(bad_wrapper);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "Falha ao iniciar o jogo: no-such-wrapper-program");
  EXPECT_FALSE(got.error().causes().empty());
}

TEST_F(GameProcess, ExitIsNoticedWhileWaiting) {
  // The game sleeps 300 ms, so the 10 ms wait must come back empty and leave the child usable for
  // the longer wait.
  ScopedEnv sleep("TEST_GAME_SLEEP_MS", "300");
  auto game = gs::spawn_game_process(launch());
  ASSERT_TRUE(game.has_value());
  EXPECT_FALSE(game->child.wait_for(std::chrono::milliseconds(10)).has_value());
  auto start = std::chrono::steady_clock::now();
  auto status = game->child.wait_for(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  // A wait that slept through its whole 20 seconds would fail here; it has to return soon after
  // the exit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(game->child.wait_for(std::chrono::milliseconds(0)), 0);  // stays ended
}

}  // namespace
