// What ctest makes of a test program's outcome, and the home it runs it in: the programs of
// tests/programs/test_outcomes.cpp registered exactly as halvo_tests registers every test (the
// same CMake module, runner and properties), in a ctest project of their own.
//  - A test is skipped only when its program exits 0 after the test recorded a skip: a fixture
//    whose set-up throws, or a program that fails at its exit after a skip, fails the run (ctest
//    would otherwise count gtest's "[  SKIPPED ]" line as a skip, and the run as passed).
//  - Every test process gets its own HOME and XDG folders, removed when it ends.
//  - A program a test starts fails that test when its output reports a crash or holds a QML
//    warning.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct CtestRun {
  int status = -1;
  std::string output;
  std::string skips;  // the HALVO_SKIP_LOG lines
};

// Registers the helper's tests matching `filter` and runs them with ctest.
CtestRun run_ctest(const std::string& filter, const std::vector<std::string>& env = {}) {
  halvotest::TempDir dir;
  const auto registered = halvotest::run_program(
      HALVO_CMAKE,
      {"-D", "TEST_EXECUTABLE=" HALVO_BIN_DIR "/test_outcomes", "-D", "TEST_FILTER=" + filter, "-D",
       "CTEST_FILE=" + (dir / "tests.cmake").string(), "-P", HALVO_TEST_REGISTRATION},
      {}, 120s);
  EXPECT_EQ(registered.status, 0) << registered.output;
  halvotest::write_file(dir / "CTestTestfile.cmake",
                        "include(\"" + (dir / "tests.cmake").string() + "\")\n");
  std::vector<std::string> all_env{"HALVO_SKIP_LOG=" + (dir / "skips").string()};
  all_env.insert(all_env.end(), env.begin(), env.end());
  const auto r = halvotest::run_program(
      HALVO_CTEST, {"--test-dir", dir.path().string(), "--output-on-failure"}, all_env, 240s);
  return {r.status, r.output, halvotest::read_file(dir / "skips")};
}

// The result ctest printed for one test: "Passed", "***Skipped", "***Failed", ... ("" if none).
std::string result_of(const std::string& output, const std::string& test) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Test #") == std::string::npos ||
        line.find(" " + test + " ") == std::string::npos)
      continue;
    for (const char* r : {"***Skipped", "***Failed", "***Exception", "Passed", "Not Run"})
      if (line.find(r) != std::string::npos) return r;
  }
  return "";
}

TEST(TestOutcome, ASkipCountsOnlyWhenTheProgramSucceeded) {
  struct Case {
    const char* filter;
    bool run_passes;
    std::vector<std::pair<std::string, std::string>> results;
  };
  const Case cases[] = {
      {"SetUpThrows.*",
       false,
       {{"SetUpThrows.First", "***Failed"}, {"SetUpThrows.Second", "***Failed"}}},
      {"Outcome.SkipsThenFailsAtExit", false, {{"Outcome.SkipsThenFailsAtExit", "***Failed"}}},
      {"Outcome.Passes:Outcome.Skips",
       true,
       {{"Outcome.Passes", "Passed"}, {"Outcome.Skips", "***Skipped"}}},
      {"Outcome.PassesWhileAChildSkips", true, {{"Outcome.PassesWhileAChildSkips", "Passed"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const auto run = run_ctest(c.filter);
    EXPECT_EQ(run.status == 0, c.run_passes) << run.output;
    for (const auto& [test, result] : c.results)
      EXPECT_EQ(result_of(run.output, test), result) << run.output;
    // The skip's reason reaches the skip log, and nothing else does.
    EXPECT_EQ(run.skips, c.run_passes && c.results.size() == 2
                             ? "Outcome.Skips\tneeds keyring: no Secret Service in this session\n"
                             : "");
  }
}

TEST(TestOutcome, EveryTestProcessHasAHomeOfItsOwn) {
  halvotest::TempDir dir;
  const auto report = dir / "report";
  const auto run = run_ctest("Home.*", {"HALVO_OUTCOME_REPORT=" + report.string()});
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream lines(halvotest::read_file(report));
  std::set<std::string> seen;
  int processes = 0;
  for (std::string line; std::getline(lines, line); ++processes) {
    std::istringstream fields(line);
    std::string home, config, cache, data, runtime, mode;
    fields >> home >> config >> cache >> data >> runtime >> mode;
    SCOPED_TRACE(line);
    EXPECT_NE(home, std::getenv("HOME"));
    EXPECT_EQ(config, home + "/.config");
    EXPECT_EQ(cache, home + "/.cache");
    EXPECT_EQ(data, home + "/.local/share");
    EXPECT_EQ(mode, std::to_string(0700));
    for (const auto& folder : {home, config, cache, data, runtime}) {
      EXPECT_TRUE(seen.insert(folder).second) << folder << " was given to two processes";
      EXPECT_FALSE(fs::exists(folder)) << folder << " is left after its test";
    }
  }
  EXPECT_EQ(processes, 2);
}

}  // namespace

// A program started through the test support and reaped fails the running test when its output
// (which holds that of the processes it started, such as the overlay host) reports a crash or
// holds a QML warning; a planted-warnings test still sees the crashes.
TEST(ChildOutput, ACrashReportOrAQmlWarningFailsTheTest) {
  struct Case {
    const char* name;
    const char* line;
    bool warnings_expected;
    const char* failure;  // a part of the failure's text, or null when the test passes
  };
  const Case cases[] = {
      {"fatal signal",
       "2026-12-30T10:00:00.000000Z ERROR 4242 crash_handler: CRITICAL FATAL PANIC: Application "
       "encountered an unhandled panic at signal SIGSEGV: Fatal signal SIGSEGV",
       false, "A crash report in the output of sh"},
      {"address sanitizer", "==4242==ERROR: AddressSanitizer: heap-use-after-free", false,
       "heap-use-after-free"},
      {"undefined behaviour", "src/x.cpp:3:5: runtime error: signed integer overflow", false,
       "signed integer overflow"},
      {"crash while warnings are expected", "==4242==ERROR: LeakSanitizer: detected memory leaks",
       true, "detected memory leaks"},
      {"qml warning", "qrc:/qt/qml/Halvo/Row.qml:3: TypeError: planted", false,
       "QML warnings from sh"},
      {"qml warning, expected", "qrc:/qt/qml/Halvo/Row.qml:3: TypeError: planted", true, nullptr},
      {"clean output", "Overlay UI host ended pid=4242 status=0", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::TempDir dir;
    std::optional<halvotest::ChildQmlWarningsExpected> expected;
    if (c.warnings_expected) expected.emplace();
    ::testing::TestPartResultArray failures;
    {
      const ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      const pid_t pid = halvotest::start_program(
          "/bin/sh", {"-c", std::string("echo '") + c.line + "' >&2"}, {}, dir / "output.txt");
      (void)halvotest::wait_exit(pid, 30s);
    }
    if (c.failure == nullptr) {
      EXPECT_EQ(failures.size(), 0)
          << (failures.size() ? failures.GetTestPartResult(0).message() : "");
      continue;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.failure),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
  }
}
