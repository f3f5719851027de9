// Test programs with known outcomes, for tests/test_run/outcome_test.cpp: it registers them as
// every test of this tree is registered and checks what ctest makes of each.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A suite whose shared set-up throws: gtest reports its tests as skipped, then fails the program.
class SetUpThrows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { throw std::runtime_error("contentpack failed: no such file"); }
};

TEST_F(SetUpThrows, First) {}
TEST_F(SetUpThrows, Second) {}

TEST(Outcome, Passes) {}

TEST(Outcome, Skips) { GTEST_SKIP() << "needs keyring: no Secret Service in this session"; }

// Skips, then the program fails at its exit, as a sanitizer's report at exit fails it.
TEST(Outcome, SkipsThenFailsAtExit) {
  std::atexit([] { std::_Exit(1); });
  GTEST_SKIP() << "skipped before the exit failed";
}

// A child of this program skips a test of its own; this test passes.
TEST(Outcome, PassesWhileAChildSkips) {
  const std::string self = fs::read_symlink("/proc/self/exe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(self.c_str(), self.c_str(), "--gtest_filter=Outcome.Skips", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Writes into each of its folders and appends them to $HALVO_OUTCOME_REPORT:
// "<HOME> <config> <cache> <data> <runtime> <runtime's mode>".
void report_folders() {
  std::string line;
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    std::ofstream(fs::path(value) / "written-by-a-test") << name;
    ASSERT_TRUE(fs::exists(fs::path(value) / "written-by-a-test")) << value;
    line += std::string(value) + " ";
  }
  struct stat st {};
  ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &st), 0);
  line += std::to_string(st.st_mode & 0777) + "\n";
  const char* report = std::getenv("HALVO_OUTCOME_REPORT");
  ASSERT_NE(report, nullptr);
  std::ofstream(report, std::ios::app) << line;
}

TEST(Home, WrittenByOneProcess) { report_folders(); }
TEST(Home, WrittenByAnother) { report_folders(); }

}  // namespace
