// Every skip in the tests names why. A skip for want of something ./test.sh and
// tools/sanitize.sh provide (the keyring, coturn, nginx, Xvfb, root) reads "needs <what>: ...",
// the one form a CI run fails on; any other reason is one of the few below, which no runner
// provides and which hide nothing a CI run should have run. A skip in other words for want of
// root or of a build product would pass silently on a runner without them (a build product is
// a dependency of its test and never skips).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The reasons that depend on nothing a test script provides: a child's part of a test run on its
// own, a sanitizer build, a case of a table that does not apply, what this machine's desktop or
// locales hold, the test run's own outcome fixtures, the threaded render loop's run of
// tools/sanitize.sh (which checks races; the other runs check the pixels and the animations).
const std::set<std::string> kOtherReasons = {
    "runs only as a child of EffectShaderCache",
    "runs only as a child of QmlWarnings.FailTheTest",
    "runs only as a child of the test below",
    "runs only as the child of UpdateProfile",
    "an earlier test of this process started it",
    "the sanitizer replaces the allocator",
    "the sanitizer replaces the allocator and reports the bad free itself",
    "a forked child of a threaded process starts threads, which the sanitizer refuses",
    "a forked child of a threaded process under the sanitizer",
    "S + L does not fit",
    "no comma locale installed",
    "this desktop has a tray",
    "skipped before the exit failed",
    "the threaded render loop's run reads no pixels: its grabs are blank",
    "the threaded render loop drives the animations: no hand-driven clock",
};
// Reasons given by a call, each of which returns the "needs" form.
const std::set<std::string> kReasonCalls = {"halvotest::TurnServer::skip_reason()"};

const std::regex kProvided(R"(^needs (keyring|coturn|nginx|Xvfb|root): .+)");

struct Skip {
  std::string where;   // file:line
  std::string reason;  // the literals streamed into the skip, joined, or the call that gives it
};

// The skips of one source text: each skip macro and what is streamed into it up to the ';'.
std::vector<Skip> skips_of(const std::string& text, const std::string& file) {
  std::vector<Skip> out;
  const std::string macro = std::string("GTEST_") + "SKIP()";
  for (auto at = text.find(macro); at != std::string::npos; at = text.find(macro, at + 1)) {
    const auto end = text.find(';', at);
    std::string tail = text.substr(at + macro.size(), end - at - macro.size());
    Skip s{file + ":" + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')), ""};
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    bool any = false;
    for (std::sregex_iterator it(tail.begin(), tail.end(), literal), e; it != e; ++it) {
      s.reason += (*it)[1].str();
      any = true;
    }
    if (!any) {
      // A reason given by a call: the streamed expression without blanks and the stream.
      for (char c : tail)
        if (c != ' ' && c != '\n' && c != '\\' && c != '<') s.reason += c;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<Skip> every_skip() {
  std::vector<Skip> out;
  const fs::path tests = fs::path(HALVO_SOURCE_DIR) / "tests";
  for (const auto& e : fs::recursive_directory_iterator(tests)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    for (auto& s : skips_of(text.str(), fs::relative(e.path(), tests).string()))
      out.push_back(std::move(s));
  }
  return out;
}

bool allowed(const Skip& s) {
  return std::regex_match(s.reason, kProvided) || kOtherReasons.contains(s.reason) ||
         kReasonCalls.contains(s.reason);
}

TEST(SkipReasons, EverySkipEitherNeedsWhatTheScriptsProvideOrIsListed) {
  const auto skips = every_skip();
  ASSERT_GT(skips.size(), 10u);  // the scan found the tree's skips
  for (const auto& s : skips) EXPECT_TRUE(allowed(s)) << s.where << ": \"" << s.reason << "\"";
}

// The scan itself, on texts with the faults it is there for.
TEST(SkipReasons, OtherWordsForRootOrABuildProductAreRefused) {
  const std::string skip = std::string("GTEST_") + "SKIP()";
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"if (getuid() != 0) " + skip + " << \"needs root: runs a process as another user\";", true},
      {"  " + skip + "\n      << \"needs keyring: no D-Bus session\" \\\n  \" (run it)\";", true},
      {skip + " << halvotest::TurnServer::skip_reason();", true},
      {skip + " << \"runs only as a child of the test below\";", true},
      {"if (getuid() != 0) " + skip + " << \"needs root to run a process as another user\";",
       false},
      {skip + " << \"no small file system can be mounted here (mounting a tmpfs needs root)\";",
       false},
      {skip + " << \"the SDK example game is not built\";", false},
      {skip + " << \"needs root:\";", false},
      {skip + ";", false},
      {skip + " << some_reason();", false},
  };
  for (const auto& c : cases) {
    const auto found = skips_of(c.text, "t.cpp");
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(allowed(found[0]), c.ok) << c.text << " -> \"" << found[0].reason << "\"";
  }
}

}  // namespace
