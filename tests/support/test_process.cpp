// Linked into every test program (halvo_tests in tests/CMakeLists.txt), before its main runs:
//
// - A test program started outside halvo_test_run (by hand, from a debugger's shell) runs itself
//   again through it, so that it too gets a home and XDG folders of its own
//   (tests/support/test_runner.cpp). Processes a test starts inherit their test's folders
//   (HALVO_TEST_HOME is set). Setting HALVO_TEST_HOME by hand runs the program as it is.
// - Each test that ends skipped without a failure appends "<test>\t<reason>\n" to the file
//   named by HALVO_TEST_OUTCOME, which halvo_test_run reads to tell ctest about the skip.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void run_through_runner() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline{std::istreambuf_iterator<char>(in), {}};
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "cannot read /proc/self/exe: %s\n", std::strerror(errno));
    std::_Exit(1);
  }
  std::vector<std::string> args{HALVO_TEST_RUNNER, std::string(self, static_cast<size_t>(n))};
  for (std::size_t at = cmdline.find('\0'); at != std::string::npos && at + 1 < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', at + 1);
    args.push_back(cmdline.substr(at + 1, end - at - 1));
    at = end;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(HALVO_TEST_RUNNER, argv.data());
  std::fprintf(stderr, "cannot run the tests through %s: %s\n", HALVO_TEST_RUNNER,
               std::strerror(errno));
  std::_Exit(1);
}

// One line per skipped test: its full name and the reason its skip gave, on one line.
class SkipRecorder final : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipRecorder(std::string file) : file_(std::move(file)) {}

  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult& result = *info.result();
    if (!result.Skipped()) return;
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
      const auto& part = result.GetTestPartResult(i);
      if (!part.skipped()) continue;
      std::string m = part.message();
      if (m.starts_with("Skipped")) m.erase(0, 7);
      for (char& c : m)
        if (c == '\n' || c == '\t') c = ' ';
      const auto first = m.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      if (!reason.empty()) reason += "; ";
      reason += m.substr(first, m.find_last_not_of(' ') - first + 1);
    }
    const std::string line = std::string(info.test_suite_name()) + "." + info.name() + "\t" +
                             (reason.empty() ? "(no reason given)" : reason) + "\n";
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto n = ::write(fd, line.data(), line.size());
    ::close(fd);
  }

 private:
  std::string file_;
};

[[maybe_unused]] const bool installed = [] {
  if (std::getenv("HALVO_TEST_HOME") == nullptr) run_through_runner();
  if (const char* outcome = std::getenv("HALVO_TEST_OUTCOME"); outcome != nullptr && *outcome)
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder(outcome));
  return true;
}();

}  // namespace
