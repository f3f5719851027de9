// The instance pipe: command-line reading, the wire lines, and real second starts handing their
// request to a running launcher (two processes of tests/programs/instance_helper).
#include "core/instance/instance_pipe.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/local_socket.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace instance = halvolauncher::core::instance;
namespace ls = halvolauncher::platform::local_socket;
using namespace std::chrono_literals;
using Kind = instance::Command::Kind;

namespace {

std::vector<std::string> argv_of(std::initializer_list<const char*> rest) {
  std::vector<std::string> v{"halvolauncher"};
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

TEST(InstanceCommandLine, RequestAndHandOffLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool updated;
  };
  const Case cases[] = {
      {argv_of({}), "SHOW\n", false},
      {argv_of({"--minimized"}), "PING\n", false},
      {argv_of({"--silent", "--updated"}), "PING\n", true},
      {argv_of({"--launch", "jogo-1"}), "LAUNCH jogo-1\n", false},
      {argv_of({"--silent", "--launch", "jogo-1"}), "LAUNCH jogo-1\n", false},
      {argv_of({"--launch"}), "SHOW\n", false},                            // last: no id
      {argv_of({"--launch", "a", "--launch", "b"}), "LAUNCH a\n", false},  // the first one counts
      {argv_of({"--launch", "bad id/x"}), "LAUNCH bad id/x\n", false},  // not judged by the sender
      {argv_of({"--MINIMIZED", "--updated=1"}), "SHOW\n", false},       // whole, case-sensitive
      {{"--silent"}, "SHOW\n", false},  // the program name is no option
  };
  for (const auto& c : cases) {
    auto r = instance::read_command_line(c.args);
    EXPECT_EQ(instance::hand_off_message(r), c.message) << c.args.size();
    EXPECT_EQ(r.updated, c.updated);
  }
}

TEST(InstanceCommandLine, OwnerJudgesLines) {
  struct Case {
    std::string bytes;
    instance::Command command;
  };
  const Case cases[] = {
      {"SHOW\n", {Kind::show, ""}},
      {"  SHOW \r\n", {Kind::show, ""}},
      {"show\n", {Kind::ignored, ""}},
      {"PING\n", {Kind::ignored, ""}},
      {"LAUNCH game_01-x\n", {Kind::launch, "game_01-x"}},
      {"LAUNCH   spaced  \n", {Kind::launch, "spaced"}},
      {"LAUNCH bad id\n", {Kind::invalid_launch, ""}},
      {"LAUNCH a/b\n", {Kind::invalid_launch, ""}},
      {"LAUNCH ..\n", {Kind::invalid_launch, ""}},
      {"LAUNCH .\n", {Kind::invalid_launch, ""}},
      {"LAUNCH a.b\n", {Kind::invalid_launch, ""}},
      {"LAUNCH jogo\xc3\xa9\n", {Kind::invalid_launch, ""}},
      {"LAUNCH \xff\n", {Kind::invalid_launch, ""}},
      {"LAUNCH\n", {Kind::ignored, ""}},
      {"LAUNCH \n", {Kind::ignored, ""}},
      {"", {Kind::ignored, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(instance::parse_command(c.bytes), c.command) << c.bytes;
}

// A burst of commands asks for one post; the UI thread then runs the latest request, a LAUNCH
// kept over a later SHOW.
TEST(InstancePendingRestore, ABurstMakesOnePostWithTheLatestRequest) {
  using Request = std::optional<std::string>;
  struct Case {
    const char* what;
    std::vector<Request> burst;
    Request runs;
  };
  const Case cases[] = {
      {"one SHOW", {std::nullopt}, std::nullopt},
      {"many SHOWs", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {"SHOW then LAUNCH", {std::nullopt, "a"}, "a"},
      {"LAUNCH then SHOW", {"a", std::nullopt}, "a"},
      {"two LAUNCHes", {"a", "b"}, "b"},
  };
  instance::PendingRestore pending;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(pending.take());  // nothing pending between bursts
    int posts = 0;
    for (const auto& r : c.burst) posts += pending.put(r) ? 1 : 0;
    EXPECT_EQ(posts, 1);
    auto taken = pending.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, c.runs);
  }
  // Once taken, the next command posts again.
  EXPECT_TRUE(pending.put(std::nullopt));
}

TEST(InstancePipeName, UidAndProfile) {
  const std::string uid = std::to_string(getuid());
  EXPECT_EQ(instance::pipe_name_for(std::nullopt).value(), "halvolauncher-instance-" + uid);
  EXPECT_EQ(instance::pipe_name_for("perfil2").value(), "halvolauncher-instance-perfil2-" + uid);
  EXPECT_NE(instance::pipe_name_for("a").value(), instance::pipe_name_for(std::nullopt).value());
  EXPECT_FALSE(instance::pipe_name_for("a/b"));
}

class InstanceRun : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(runtime_.path().c_str(), 0700); }

  const fs::path helper_ = fs::path(HALVO_BIN_DIR) / "instance_helper";
  halvotest::TempDir runtime_;
  halvotest::TempDir logs_;
  halvotest::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
  halvotest::ScopedEnv logs_env_{"HALVOLAUNCHER_LOGS_DIR", logs_.path().c_str()};
  halvotest::ScopedEnv profile_env_{"HALVOLAUNCHER_PROFILE", nullptr};

  struct Owner {
    pid_t pid = -1;
    fs::path output;
    std::string text() const { return halvotest::read_file(output); }
  };

  Owner start_owner(const std::vector<std::string>& args = {}) {
    Owner o{-1, runtime_ / ("owner-" + std::to_string(owners_++) + ".txt")};
    o.pid = halvotest::start_program(helper_, args, {}, o.output);
    EXPECT_TRUE(
        halvotest::wait_until([&] { return o.text().find("OWNER") != std::string::npos; }, 10s))
        << o.text();
    return o;
  }

  static std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
  }

  void stop(Owner& o) {
    if (o.pid > 0) {
      kill(o.pid, SIGKILL);
      halvotest::wait_exit(o.pid, 5s);
    }
    o.pid = -1;
  }

  int owners_ = 0;
};

constexpr const char* kExitLine =
    "Another instance of HalvoLauncher is already running. Notified and exiting gracefully.";

TEST_F(InstanceRun, SecondStartsHandOverAndExit) {
  Owner owner = start_owner();
  struct Case {
    std::vector<std::string> args;
    std::string owner_line;  // what the owner prints afterwards ("" = nothing new)
  };
  const Case cases[] = {
      {{}, "Received SHOW command from another instance"},
      {{"--minimized"}, ""},
      {{"--launch", "jogo-7"}, "Received LAUNCH command from another instance game_id=\"jogo-7\""},
      {{"--launch"}, "Received SHOW command from another instance"},
      {{"--launch", "bad id/x"}, "Ignoring LAUNCH with invalid game id"},
  };
  std::size_t shows = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
    auto second = halvotest::run_program(helper_, c.args, {}, 10s);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.output.find(kExitLine), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("OWNER"), std::string::npos);
    if (!c.owner_line.empty()) {
      EXPECT_TRUE(halvotest::wait_until(
          [&] { return owner.text().find(c.owner_line) != std::string::npos; }, 5s))
          << owner.text();
    }
    if (c.owner_line.find("SHOW") != std::string::npos) ++shows;
    // The owner has served exactly what was sent so far (PING changes nothing).
    EXPECT_TRUE(
        halvotest::wait_until([&] { return count(owner.text(), "handled show") == shows; }, 5s));
  }
  EXPECT_EQ(count(owner.text(), "handled launch jogo-7"), 1u);
  EXPECT_EQ(count(owner.text(), "handled launch"), 1u);
  stop(owner);
}

TEST_F(InstanceRun, SocketOfAKilledLauncherDoesNotBlockANewStart) {
  Owner crashed = start_owner();
  stop(crashed);
  const fs::path socket = runtime_ / ("halvolauncher-instance-" + std::to_string(getuid()));
  ASSERT_TRUE(fs::exists(socket));  // left behind by the killed process
  Owner next = start_owner();
  EXPECT_EQ(next.text().find(kExitLine), std::string::npos);
  auto second = halvotest::run_program(helper_, {}, {}, 10s);
  EXPECT_NE(second.output.find(kExitLine), std::string::npos);
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return next.text().find("handled show") != std::string::npos; }, 5s));
  stop(next);
}

// A runtime folder whose path leaves no room for the endpoint's name in a socket address: the
// launchers meet in their private folder under the temporary folder, and a second start hands
// over as ever. When that folder's path is too long as well, a start fails at once with the
// reason and a non-zero status: it never says another launcher runs.
TEST_F(InstanceRun, AnEndpointPathTooLongIsNeverAnotherInstance) {
  const fs::path deep = runtime_ / std::string(100, 'r');
  ASSERT_TRUE(fs::create_directory(deep));
  fs::permissions(deep, fs::perms::owner_all);
  halvotest::ScopedEnv deep_runtime("XDG_RUNTIME_DIR", deep.c_str());
  halvotest::TempDir short_tmp;
  halvotest::ScopedEnv tmp_env("TMPDIR", short_tmp.path().c_str());
  const fs::path fallback = short_tmp / ("halvolauncher-" + std::to_string(getuid()));
  {
    Owner owner = start_owner();
    EXPECT_TRUE(fs::exists(fallback / ("halvolauncher-instance-" + std::to_string(getuid()))));
    auto second = halvotest::run_program(helper_, {}, {}, 10s);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.output.find(kExitLine), std::string::npos) << second.output;
    EXPECT_TRUE(halvotest::wait_until(
        [&] { return owner.text().find("handled show") != std::string::npos; }, 5s));
    stop(owner);
  }

  const fs::path deep_tmp = short_tmp / std::string(100, 't');
  ASSERT_TRUE(fs::create_directory(deep_tmp));
  halvotest::ScopedEnv deep_tmp_env("TMPDIR", deep_tmp.c_str());
  const auto started = std::chrono::steady_clock::now();
  auto refused = halvotest::run_program(helper_, {}, {}, 10s);
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_NE(refused.output.find("UNUSABLE"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("endpoint path too long"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find(kExitLine), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("OWNER"), std::string::npos);
  // Refused at once: no attempt is retried for a path that cannot change.
  EXPECT_EQ(refused.output.find("Instance endpoint busy"), std::string::npos) << refused.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(InstanceRun, UpdatedStartWaitsForThePreviousLauncherToExit) {
  // An updated start in this process finds the old launcher again at each attempt; after the
  // third time the old launcher exits, and the updated start takes the pipe instead of handing
  // its request over.
  Owner old = start_owner();
  int probes = 0;
  instance::AcquireTiming timing{
      .attempts = 15, .attempts_after_update = 150, .pause = 10ms, .after_probe = [&] {
        if (++probes == 3) stop(old);
      }};
  EXPECT_EQ(instance::acquire(argv_of({"--updated"}), timing), true);
  EXPECT_EQ(probes, 3);
  EXPECT_TRUE(instance::take_listener());
  EXPECT_EQ(old.text().find("handled show"), std::string::npos);  // nothing was handed to it
}

TEST_F(InstanceRun, AProfileHasAPipeOfItsOwn) {
  Owner plain = start_owner();
  Owner profiled{-1, runtime_ / "profiled.txt"};
  profiled.pid = halvotest::start_program(helper_, {"--silent"}, {"HALVOLAUNCHER_PROFILE=perfil2"},
                                          profiled.output);
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return profiled.text().find("OWNER") != std::string::npos; }, 10s))
      << profiled.text();
  EXPECT_TRUE(
      fs::exists(runtime_ / ("halvolauncher-instance-perfil2-" + std::to_string(getuid()))));
  stop(profiled);
  stop(plain);
}

// In this process: the slot, and a hand-off whose owner vanished after the probe.
TEST_F(InstanceRun, HandOffToAVanishedOwnerIsRetriedAndEndsWithAListener) {
  auto name = instance::pipe_name().value();
  auto squatter = std::make_optional(ls::Listener::create(name).value());
  instance::AcquireTiming timing{
      .attempts = 5, .attempts_after_update = 5, .pause = 10ms, .after_probe = [&] {
        squatter.reset();
      }};
  EXPECT_EQ(instance::acquire(argv_of({}), timing), true);
  EXPECT_EQ(instance::acquire(argv_of({})), true);  // already the owner
  auto listener = instance::take_listener();
  ASSERT_TRUE(listener);
  EXPECT_FALSE(instance::take_listener());
  EXPECT_TRUE(ls::connect(name));

  // Serving ends only when the listener is shut down; a client that sends nothing is harmless.
  // The handlers run on the serving thread: what they saw is read under the same lock.
  std::mutex seen_mutex;
  std::vector<std::string> seen;
  auto seen_now = [&] {
    std::lock_guard lock(seen_mutex);
    return seen;
  };
  std::thread server([&] {
    instance::serve_commands(*listener, {.show =
                                             [&] {
                                               std::lock_guard lock(seen_mutex);
                                               seen.push_back("show");
                                             },
                                         .launch =
                                             [&](const std::string& id) {
                                               std::lock_guard lock(seen_mutex);
                                               seen.push_back(id);
                                             }});
  });
  ls::connect(name)->close();
  ls::connect(name)
      ->write_all(std::string(300, ' ') + "SHOW\n")
      .value();  // cut at 256 bytes: blank
  ls::connect(name)->write_all("LAUNCH g1\n").value();
  EXPECT_TRUE(halvotest::wait_until([&] { return !seen_now().empty(); }, 5s));
  listener->shutdown();
  server.join();
  EXPECT_EQ(seen_now(), std::vector<std::string>{"g1"});
}

// Clients that connect and send nothing: a real second start is still served while they wait,
// the oldest goes when too many wait at once, and shutting the listener down ends the serving
// thread while they are still connected.
TEST_F(InstanceRun, IdleClientsHoldNeitherOtherClientsNorShutdown) {
  auto name = instance::pipe_name().value();
  auto listener = std::make_shared<ls::Listener>(ls::Listener::create(name).value());
  std::mutex seen_mutex;
  std::vector<std::string> seen;
  auto seen_count = [&] {
    std::lock_guard lock(seen_mutex);
    return seen.size();
  };
  std::atomic<bool> ended{false};
  // A deadline far beyond the test: only the cap closes a client here.
  const instance::ServeOptions options{.client_deadline = 120s, .max_clients = 4};
  std::thread server([&] {
    instance::serve_commands(*listener,
                             {.show =
                                  [&] {
                                    std::lock_guard lock(seen_mutex);
                                    seen.push_back("show");
                                  },
                              .launch =
                                  [&](const std::string& id) {
                                    std::lock_guard lock(seen_mutex);
                                    seen.push_back(id);
                                  }},
                             options);
    ended = true;
  });

  // One more idle client than may wait: the first is closed to make room.
  std::vector<halvolauncher::platform::Stream> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(ls::connect(name).value());
  for (auto& c : idle) EXPECT_TRUE(c.set_receive_timeout(10s));
  auto first = idle.front().read_some(16);
  EXPECT_EQ(first.value_or("<still open>"), "");  // closed by the server before its deadline

  // Second starts while four idle clients wait: every one is served.
  const std::vector<std::vector<std::string>> starts = {
      {}, {"--launch", "jogo-1"}, {}, {"--launch", "jogo-2"}, {}, {}, {"--launch", "jogo-3"}, {}};
  for (const auto& args : starts) {
    auto second = halvotest::run_program(helper_, args, {}, 10s);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find(kExitLine), std::string::npos) << second.output;
  }
  EXPECT_TRUE(halvotest::wait_until([&] { return seen_count() == starts.size(); }, 5s))
      << seen_count();
  {
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "show"), 5);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "jogo-3"), 1);
  }

  // Shutdown while the four still wait: the thread ends without them sending or closing.
  listener->shutdown();
  const bool stopped = halvotest::wait_until([&] { return ended.load(); }, 10s);
  EXPECT_TRUE(stopped) << "serve_commands did not return after shutdown";
  idle.clear();  // lets a blocked server go before the join
  server.join();
}

// A client that sends nothing is closed at its deadline.
TEST_F(InstanceRun, AnIdleClientIsClosedAtItsDeadline) {
  auto name = instance::pipe_name().value();
  ls::Listener listener = ls::Listener::create(name).value();
  std::thread server([&] { instance::serve_commands(listener, {}, {.client_deadline = 300ms}); });
  auto idle = ls::connect(name).value();
  EXPECT_TRUE(idle.set_receive_timeout(20s));
  EXPECT_EQ(idle.read_some(16).value_or("<still open>"), "");
  listener.shutdown();
  idle.close();
  server.join();
}

}  // namespace
