// The log: daily UTC files, the first line, the target filter and its variable, secret
// redaction, flushing on shut-down and the fatal-error lines.
#include "core/logging/logging.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include "core/logging/log_file.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace logging = halvolauncher::core::logging;
using halvotest::ScopedEnv;
using halvotest::TempDir;
using logging::Level;

namespace {

using sys_seconds = std::chrono::sys_seconds;

// Builds a UTC instant from calendar parts. Nothing is range-checked: the time of day is added to
// midnight of the date, so an hour of 24 would land on the next day. The result has whole seconds.
// A test that needs a finer instant adds milliseconds to it, and the sum still converts to the
// system clock's time point.
sys_seconds utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{hh} +
         std::chrono::minutes{mm} + std::chrono::seconds{ss};
}

// Splits at newlines and drops them. A closing newline adds no empty last element, so "a\nb\n"
// gives two lines, and an empty text gives none; the tests that count log lines rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// The threads of this process with that name.
int threads_named(const std::string& name) {
  int n = 0;
  // On Linux each thread of the process has a folder here, and its comm file holds the thread's
  // name. The kernel keeps at most 15 characters of a name, so a longer one passed in would match
  // nothing.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string got;
    // A thread may end between the listing and this read. The name then stays empty and the thread
    // is not counted.
    std::getline(comm, got);
    if (got == name) ++n;
  }
  return n;
}

// Counts the places where the needle starts. The search resumes one character further on, so
// overlapping matches count too: "aa" is found twice in "aaa".
size_t count_of(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

TEST(LogFileName, IsThePrefixAndTheUtcDate) {
  struct Case {
    std::chrono::system_clock::time_point when;
    const char* name;
  };
  // The cases sit on the edges of a day: the last second of a leap day, the first second after it,
  // and one second before the epoch. That last one is a negative time, which has to round down to
  // 1969-12-31; rounding toward zero would give 1970-01-01.
  const std::vector<Case> cases = {
      {utc(1970, 1, 1), "halvolauncher.log.1970-01-01"},
      {utc(2024, 2, 29, 23, 59, 59), "halvolauncher.log.2024-02-29"},
      {utc(2024, 3, 1, 0, 0, 0), "halvolauncher.log.2024-03-01"},
      {utc(2099, 12, 31, 12), "halvolauncher.log.2099-12-31"},
      {utc(1969, 12, 31, 23, 59, 59), "halvolauncher.log.1969-12-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::log_file_name(c.when), c.name);
}

TEST(DailyUtcFileSink, ALineGoesToTheFileOfItsOwnUtcDayAndOldFilesAreKept) {
  TempDir tmp;
  // The first day's file exists before the sink opens it. Its text must still be there at the end,
  // so the sink has to append and not truncate.
  halvotest::write_file(tmp / "halvolauncher.log.2030-05-01", "earlier run\n");
  halvolauncher::core::logging::log_file::DailyUtcFileSink sink(tmp.path(), "halvolauncher.log");
  // The pattern keeps the message text alone, without time or level, so the files can be compared
  // whole.
  sink.set_formatter(std::make_unique<spdlog::pattern_formatter>("%v"));
  auto log_at = [&](std::chrono::system_clock::time_point when, std::string_view text) {
    // The message carries a time of its own instead of the clock's. That lets the test cross
    // midnight without waiting, and it shows that the sink picks the file by the message's time.
    spdlog::details::log_msg msg(when, spdlog::source_loc{}, "t", spdlog::level::info,
                                 spdlog::string_view_t(text.data(), text.size()));
    sink.log(msg);
  };
  // This is 23:59:59.900 and the next line is 00:00:00.100, so 200 ms apart they must land in two
  // files. The third line then joins the second day's file.
  log_at(utc(2030, 5, 1, 23, 59, 59) + std::chrono::milliseconds(900), "before midnight");
  log_at(utc(2030, 5, 2, 0, 0, 0) + std::chrono::milliseconds(100), "after midnight");
  log_at(utc(2030, 5, 2, 8), "morning");

  EXPECT_EQ(halvotest::read_file(tmp / "halvolauncher.log.2030-05-01"),
            "earlier run\nbefore midnight\n");
  EXPECT_EQ(halvotest::read_file(tmp / "halvolauncher.log.2030-05-02"),
            "after midnight\nmorning\n");
}

// --- Filter ------------------------------------------------------------------------------------

struct Probe {
  const char* target;
  Level level;
  // The answer expected from the filter for an event of this level under this target.
  bool enabled;
};

// Asks the filter about each probe in turn. A failure names the target and the level but not the
// filter's text, so a caller that runs several filters adds a trace of its own.
void check(const logging::Filter& f, const std::vector<Probe>& probes) {
  for (const auto& p : probes)
    EXPECT_EQ(f.enabled(p.target, p.level), p.enabled)
        << p.target << " at " << logging::level_name(p.level);
}

// The probes stand on both sides of each threshold: debug passes and trace fails for the program's
// own targets, info passes and debug fails for others, error passes and warn fails for the two
// noisy components. The level off is a threshold and not an event level, so asking for it gives
// false.
TEST(Filter, DefaultIsInfoWithDebugForOurTargetsAndErrorForNoisyComponents) {
  check(logging::Filter::default_filter(),
        {
            {"halvolauncher", Level::debug, true},
            {"halvolauncher", Level::trace, false},
            {"halvolauncher::core::config", Level::debug, true},
            {"halvolauncher_sdk", Level::debug, true},  // begins with "halvolauncher"
            {"crash_handler", Level::info, true},
            {"crash_handler", Level::debug, false},
            {"somelib", Level::info, true},
            {"somelib", Level::debug, false},
            {"qt.gui.clipboard", Level::warn, false},
            {"qt.gui.clipboard", Level::error, true},
            {"libnice::agent", Level::warn, false},
            {"libnice::agent", Level::error, true},
            {"halvolauncher", Level::off, false},
        });
}

TEST(Filter, ParsesDirectivesAndRejectsMalformedTexts) {
  struct Case {
    const char* text;
    std::vector<Probe> probes;
  };
  // A bare level sets the default and a bare target lets everything through for that target. The
  // longest matching prefix wins, whatever the order. A repeated target takes its last level. With
  // no default given, other targets log errors only. Level names ignore case, numbers work as
  // levels (3 acts as info, 4 as debug), and spaces around the pieces or a trailing comma do no
  // harm.
  const std::vector<Case> valid = {
      {"debug", {{"any", Level::debug, true}, {"any", Level::trace, false}}},
      {"TRACE", {{"any", Level::trace, true}}},
      {"info,halvolauncher::core::config=trace",
       {{"halvolauncher::core::config", Level::trace, true},
        {"halvolauncher::core::configx", Level::trace, true},
        {"halvolauncher::core::auth", Level::debug, false},
        {"halvolauncher::core::auth", Level::info, true}}},
      {"halvolauncher=warn",
       {{"halvolauncher", Level::info, false},
        {"halvolauncher", Level::warn, true},
        {"other", Level::warn, false},
        {"other", Level::error, true}}},
      {"warn,halvolauncher",
       {{"halvolauncher::x", Level::trace, true}, {"other", Level::info, false}}},
      {"halvolauncher=debug,halvolauncher::core=error,halvolauncher::core::json=trace",
       {{"halvolauncher::core::json", Level::trace, true},
        {"halvolauncher::core::http", Level::warn, false},
        {"halvolauncher::ui", Level::debug, true}}},
      {"x=debug,x=error", {{"x", Level::warn, false}, {"x", Level::error, true}}},
      {" info , x = warn ,", {{"y", Level::info, true}, {"x", Level::info, false}}},
      {"off", {{"any", Level::error, false}}},
      {"3,halvolauncher=4", {{"any", Level::info, true}, {"halvolauncher", Level::debug, true}}},
  };
  for (const auto& c : valid) {
    SCOPED_TRACE(c.text);
    auto f = logging::Filter::parse(c.text);
    ASSERT_TRUE(f.has_value());
    check(*f, c.probes);
  }
  // One malformed directive rejects the whole text, so "info,,x=nope" does not leave a filter with
  // just "info" in force. A text without a single directive, such as "" or ",", is rejected as
  // well.
  for (const char* bad : {"", " ", ",", "not a filter!", "x=loud", "=info", "a b=info",
                          "x[span]=info", "x=info=debug", "info,,x=nope", "x=", "héllo=info"}) {
    EXPECT_FALSE(logging::Filter::parse(bad).has_value()) << bad;
  }
}

TEST(Filter, FilterVariableReplacesTheDefaultOnlyWhenValid) {
  // Invalid, absent or non-UTF-8 values leave the default in force.
  for (const char* value :
       {static_cast<const char*>(nullptr), "x=loud", "debug please", "\xff\xfe"}) {
    // A null value stands for an unset variable. It is replaced by a text here because it cannot
    // be streamed as a string.
    SCOPED_TRACE(value ? value : "(unset)");
    check(logging::Filter::from_env_value(value), {{"halvolauncher::a", Level::debug, true},
                                                   {"other", Level::info, true},
                                                   {"other", Level::debug, false}});
  }
  // A valid one replaces it completely: no debug for our targets any more.
  check(logging::Filter::from_env_value("warn"),
        {{"halvolauncher::a", Level::info, false}, {"qt.gui.clipboard", Level::warn, true}});
}

// --- Secrets -----------------------------------------------------------------------------------

TEST(Redaction, SecretFieldNames) {
  // The names cover several spellings of the same idea: snake case, camel case, capitals and a
  // plain word. Add a new secret field's name here when the rule is extended.
  for (const char* key : {"token",
                          "auth_token",
                          "accessToken",
                          "ipc_token",
                          "HALVO_LAUNCHER_IPC_TOKEN",
                          "password",
                          "new_password",
                          "passwd",
                          "client_secret",
                          "Authorization",
                          "code",
                          "activation_code",
                          "web_code",
                          "cookie",
                          "api_key",
                          "content_key",
                          "product_key",
                          "signature",
                          "session_ticket",
                          "credentials"}) {
    EXPECT_TRUE(logging::is_secret_key(key)) << key;
  }
  // These resemble secret names but are needed to read the log. "code" alone is secret while
  // "status_code" is not, "api_key" is secret while "key" alone is not, and
  // "tokenizer_version_count" shows that merely beginning with "token" is not enough.
  for (const char* key : {"path", "user_id", "status_code", "exit_code", "error_code", "key",
                          "game_id", "username", "url", "tokenizer_version_count"}) {
    EXPECT_FALSE(logging::is_secret_key(key)) << key;
  }
}

TEST(Redaction, CredentialsInsideTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the credential itself is replaced, so the line stays readable: the scheme word, the field
  // name and what follows the value remain. In a URL the value ends at '&' or '#', and in JSON at
  // the first quote that is not escaped, so the value a\"b is replaced whole. The last cases guard
  // the other side, ordinary sentences that contain "basic", "bearer" or "token" and must come out
  // unchanged.
  const std::vector<Case> cases = {
      {"Authorization: Bearer eyJhbGciOi.x-y_z", "Authorization: Bearer [redacted]"},
      {"header authorization: Basic dXNlcjpwYXNz== sent",
       "header authorization: Basic [redacted] sent"},
      {"Authorization: abc123", "Authorization: [redacted]"},
      // Base64 and URL-safe credentials: '/', '+' and '=' belong to the credential.
      {"Bearer ab/cd", "Bearer [redacted]"},
      {"Authorization: Bearer a+b/c=d== next", "Authorization: Bearer [redacted] next"},
      {"header authorization: Basic +/=abc sent", "header authorization: Basic [redacted] sent"},
      {"Authorization: a/b+c=", "Authorization: [redacted]"},
      {"login failed for password=a/b+c=d user=bob",
       "login failed for password=[redacted] user=bob"},
      {"https://cdn.example/c/1?expires=99&signature=abc%2F&token=t0k#frag",
       "https://cdn.example/c/1?expires=99&signature=[redacted]&token=[redacted]#frag"},
      {"login failed for password=hunter2 user=bob",
       "login failed for password=[redacted] user=bob"},
      {"HTTP status_code=404 for /api/me", "HTTP status_code=404 for /api/me"},
      {"nothing secret here, token count 3", "nothing secret here, token count 3"},
      {"bearer", "bearer"},
      // A credential standing as one: a header value, a token field, a credential's shape.
      {"Bearer abc", "Bearer [redacted]"},
      {"  Basic dXNlcjpwYXNz", "  Basic [redacted]"},
      {"authorization=Bearer abc", "authorization=Bearer [redacted]"},
      {"Authorization: Bearer", "Authorization: Bearer"},
      {"sent with Bearer eyJhbGciOi.eyJzdWIi.sig", "sent with Bearer [redacted]"},
      {"retry with basic dXNlcjpwYXNzd29yZA== now", "retry with basic [redacted] now"},
      {"answer {\"token\":\"t0k-1\",\"user\":\"bob\"}",
       "answer {\"token\":\"[redacted]\",\"user\":\"bob\"}"},
      {"answer {\"access_token\": \"a\\\"b\", \"expires_in\": 60}",
       "answer {\"access_token\": \"[redacted]\", \"expires_in\": 60}"},
      // Words of a sentence stay.
      {"Software OpenGL renderer: the windows draw on the UI thread (basic render loop)",
       "Software OpenGL renderer: the windows draw on the UI thread (basic render loop)"},
      {"a basic check of the bearer token format failed",
       "a basic check of the bearer token format failed"},
      {"Basic settings saved", "Basic settings saved"},
      {"the basic renderer-loop.", "the basic renderer-loop."},
      {"the \"token\" field is missing", "the \"token\" field is missing"},
      {"{\"user\":\"token\"}", "{\"user\":\"token\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::redact_text(c.in), c.out) << c.in;
}

// One call covers each kind of value a field can hold here. Fields keep their order, texts and
// paths are quoted, numbers and booleans are not. The newline in the message itself is written as
// \n, which keeps the event on one line.
TEST(Render, FieldsAsNameValueWithSecretsRedactedAndOneLine) {
  const std::string session = "s3cr3t-session";
  // An error field is written as its message and its detail joined by ": ", which gives "Falha ao
  // salvar: disco cheio" below.
  const halvolauncher::base::Error err("Falha ao salvar", "disco cheio");
  // Redaction works in two ways here. "auth_token" and "code" are hidden by their names, even
  // though the code is a number, while "header" has a harmless name and is hidden by the shape of
  // its value. The bytes value is the largest 64-bit unsigned number and would come out as -1 if
  // it passed through a signed type. A null C string gives "(null)".
  EXPECT_EQ(
      logging::render("halvolauncher::core::auth", "Signed in\nok",
                      {{"user_id", 42},
                       {"auth_token", session},
                       {"code", 123456},
                       {"path", fs::path("/a b/c")},
                       {"ok", true},
                       {"ratio", 1.5},
                       {"bytes", 18446744073709551615ull},
                       {"text", "line1\nline2 \"q\" \\ \x1b"},
                       {"header", "Bearer abc"},
                       {"error", err},
                       {"none", static_cast<const char*>(nullptr)}}),
      "halvolauncher::core::auth: Signed in\\nok user_id=42 auth_token=[redacted] code=[redacted] "
      "path=\"/a b/c\" ok=true ratio=1.5 bytes=18446744073709551615 "
      "text=\"line1\\nline2 \\\"q\\\" \\\\ \\u{1b}\" header=\"Bearer [redacted]\" "
      "error=\"Falha ao salvar: disco cheio\" none=\"(null)\"");
}

// A text field keeps the log's own escapes: \n, \r and \t, every other control character and
// DEL as a braced code point, bytes past ASCII as they are.
TEST(Render, TextFieldEscapesControlCharactersAsBracedCodePoints) {
  // The input is a std::string because one case holds a zero byte, at which a plain C string would
  // end.
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {std::string("a\0b", 3), "a\\u{0}b"},
      {"\b\f\v", "\\u{8}\\u{c}\\u{b}"},
      {"\r\t\n", "\\r\\t\\n"},
      {"\x1f\x7f", "\\u{1f}\\u{7f}"},
      {"\x20~\xC3\xA9\xff", " ~\xC3\xA9\xff"},
      {"\"\\", "\\\"\\\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(logging::render("halvolauncher", "m", {{"v", c.in}}),
              "halvolauncher: m v=\"" + c.out + "\"")
        << c.out;
}

// --- The process-wide log ----------------------------------------------------------------------

class LogRun : public ::testing::Test {
 protected:
  // Declared before the variables because members are built in this order and the logs folder
  // variable takes its value from this path.
  TempDir tmp;
  ScopedEnv logs_dir{"HALVOLAUNCHER_LOGS_DIR", tmp.path().c_str()};
  // Unset for the test, so that a filter in the environment of whoever runs the tests cannot
  // change which lines appear.
  ScopedEnv filter{"SPDLOG_LEVEL", nullptr};

  // Runs before the members are destroyed, so the log is shut down while its folder still exists.
  // Tests that already shut it down are fine, since a second shut-down does nothing.
  void TearDown() override { logging::shutdown(); }

  // Empties the folder between the rounds of one test, so each round reads just its own lines. The
  // paths are collected first because removing entries during the iteration leaves it unspecified
  // what the iterator still returns.
  void clear() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tmp.path())) files.push_back(e.path());
    for (const auto& f : files) fs::remove_all(f);
  }

  // The contents of the log file(s) written today (a run may cross midnight UTC).
  std::string log_text() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(tmp.path())) all += halvotest::read_file(e.path());
    return all;
  }
};

TEST_F(LogRun, FirstLineCarriesVersionAndLogDirAndFileIsNamedByUtcDate) {
  // The time is taken before and after the run because UTC midnight may pass in between. The file
  // may then carry either date.
  const auto before = std::chrono::system_clock::now();
  {
    // The guard's scope ends before the files are read. Lines are queued, and releasing the guard
    // is what makes sure they have been written out.
    auto guard = logging::init();
    HLOG_INFO("halvolauncher", "second line");
  }
  const auto after = std::chrono::system_clock::now();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0] == logging::log_file_name(before) ||
              names[0] == logging::log_file_name(after))
      << names[0];

  auto lines = lines_of(log_text());
  // One line comes from init itself and one from the call above.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(contains(lines[0], " INFO "));
  EXPECT_TRUE(
      contains(lines[0],
               "halvolauncher::core::logging: HalvoLauncher logging initialized successfully "
               "version=\"0.3.19\" log_dir=\"" +
                   tmp.path().string() + "\""))
      << lines[0];
  EXPECT_TRUE(contains(lines[1], "halvolauncher: second line"));
  // "YYYY-MM-DDTHH:MM:SS.ffffffZ"
  EXPECT_EQ(lines[0].substr(0, 4), logging::log_file_name(before).substr(18, 4));
  // The date and time take 19 characters, the dot one and the microseconds six, so the closing Z
  // stands at index 26.
  EXPECT_EQ(lines[0][26], 'Z');
}

TEST_F(LogRun, FilterDecidesWhatReachesTheFileAndSecretsNeverDo) {
  struct Case {
    const char* filter_env;                              // nullptr = unset
    std::vector<std::pair<std::string, bool>> expected;  // text, present
  };
  const std::vector<Case> cases = {
      {nullptr,
       {{"own debug", true},
        {"own trace", false},
        {"lib info", true},
        {"lib debug", false},
        {"clipboard warn", false},
        {"clipboard error", true}}},
      {"not a filter!",
       {{"own debug", true}, {"own trace", false}, {"lib info", true}, {"clipboard warn", false}}},
      {"trace", {{"own trace", true}, {"lib debug", true}, {"clipboard warn", true}}},
      {"warn,halvolauncher::core::json=trace",
       {{"own debug", false}, {"json trace", true}, {"lib info", false}, {"clipboard warn", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter_env ? c.filter_env : "(unset)");
    clear();
    // Overrides the fixture's unset variable for this round. It has to be in place before init, or
    // the round would run under another filter.
    ScopedEnv f("SPDLOG_LEVEL", c.filter_env);
    {
      auto guard = logging::init();
      constexpr logging::Logger kOwn{"halvolauncher::handlers::settings"};
      HLOG_DEBUG(kOwn, "own debug", {{"password", "hunter2"}});
      kOwn.trace("own trace");
      HLOG_TRACE("halvolauncher::core::json", "json trace");
      // The field's name is harmless here; the secret sits in the query of the URL. This checks
      // that values are searched too, whereas the password above is hidden because of its field
      // name.
      HLOG_INFO("somelib", "lib info", {{"url", "https://x/y?token=abc123"}});
      HLOG_DEBUG("somelib", "lib debug");
      HLOG_WARN(logging::kClipboardTarget, "clipboard warn");
      HLOG_ERROR(logging::kClipboardTarget, "clipboard error");
    }
    const std::string text = log_text();
    // Presence is compared in both directions, so a line that wrongly gets through fails just like
    // one that is missing.
    for (const auto& [needle, present] : c.expected)
      EXPECT_EQ(contains(text, needle), present) << needle;
    // These carry weight in the rounds whose filter lets the two lines through. Where the filter
    // drops the lines, the secrets are absent in any case.
    EXPECT_FALSE(contains(text, "hunter2"));
    EXPECT_FALSE(contains(text, "abc123"));
  }
}

TEST_F(LogRun, ArgumentsOfFilteredEventsAreNotEvaluated) {
  auto guard = logging::init();
  int evaluated = 0;
  // Stands for a field that is expensive to build; the counter shows how often it was built.
  auto costly = [&] {
    ++evaluated;
    return 1;
  };
  // Under the default filter trace is off and debug is on for this target. The macro must test the
  // level before it touches its fields, so the counter ends at 1. A plain function call in its
  // place would evaluate both and give 2.
  HLOG_TRACE("halvolauncher", "hidden", {{"n", costly()}});
  HLOG_DEBUG("halvolauncher", "shown", {{"n", costly()}});
  EXPECT_EQ(evaluated, 1);
}

TEST_F(LogRun, ShutdownWritesOutEveryQueuedLineFromEveryThreadAndLaterEventsAreDropped) {
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;
  {
    auto guard = logging::init();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) HLOG_INFO("halvolauncher", "line", {{"t", t}, {"i", i}});
      });
    // The threads are joined before the guard goes, so all 4 × 5000 = 20,000 lines have been
    // handed over by then and none of them may be missing.
    for (auto& th : threads) th.join();
  }
  HLOG_ERROR("halvolauncher", "after shutdown");
  logging::shutdown();  // idempotent
  const std::string text = log_text();
  // The space at the end of the needle matters: it separates the message from its fields and keeps
  // other texts that begin with "line" out of the count.
  EXPECT_EQ(count_of(text, "halvolauncher: line "), static_cast<size_t>(kThreads * kLines));
  EXPECT_TRUE(contains(text, "t=3 i=4999"));
  EXPECT_FALSE(contains(text, "after shutdown"));
}

// The guard is released while other threads are still logging: every line whose write returned
// before the release is in the file afterwards, whichever way the guard goes.
TEST_F(LogRun, ReleasingTheGuardWhileThreadsLogKeepsEveryLineWrittenBefore) {
  constexpr int kThreads = 4;
  // Three ways to end the log: a moved-to guard that dies inside the function, an empty guard
  // assigned over the live one, and an explicit shut-down that leaves the guard alive, so its
  // destructor later finds the log already closed. None of the lambdas captures anything, which
  // lets them convert to plain function pointers.
  const struct {
    const char* name;
    void (*release)(logging::Guard&);
  } cases[] = {
      {"destroyed", [](logging::Guard& g) { [[maybe_unused]] auto gone = std::move(g); }},
      {"assigned over", [](logging::Guard& g) { g = logging::Guard(); }},
      {"shut down", [](logging::Guard&) { logging::shutdown(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    auto guard = logging::init();
    std::atomic<bool> stop{false};
    std::array<std::atomic<int>, kThreads> written{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; !stop.load(); ++i) {
          HLOG_INFO("halvolauncher", "line", {{"t", t}, {"i", i}});
          written[t].store(i + 1);
        }
      });
    // Waits until every thread is well under way, so the release really meets concurrent writers.
    // The check does not return on failure: leaving the function with running threads would
    // destroy joinable std::thread objects and end the process.
    EXPECT_TRUE(halvotest::wait_until(
        [&] {
          return std::all_of(written.begin(), written.end(),
                             [](const auto& n) { return n.load() >= 100; });
        },
        std::chrono::seconds(60)));
    std::array<int, kThreads> before{};
    // The counts are copied before the release. Lines written after this point may or may not
    // reach the file, and the test makes no demand on them.
    for (int t = 0; t < kThreads; ++t) before[t] = written[t].load();
    c.release(guard);
    // Set after the release, so that the threads go on logging during and after it. A log call on
    // a closed log must simply return.
    stop.store(true);
    for (auto& th : threads) th.join();

    std::set<std::pair<int, int>> found;
    for (const auto& line : lines_of(log_text())) {
      int t = -1;
      int i = -1;
      const auto at = line.find("halvolauncher: line t=");
      // Both numbers must be read, so a line without a complete pair is skipped and cannot pass
      // for a found one.
      if (at != std::string::npos &&
          std::sscanf(line.c_str() + at, "halvolauncher: line t=%d i=%d", &t, &i) == 2)
        found.insert({t, i});
    }
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < before[t]; ++i)
        ASSERT_TRUE(found.contains({t, i})) << "t=" << t << " i=" << i;
  }
}

TEST_F(LogRun, UnwritableLogsFolderLeavesStandardOutputOnly) {
  // A regular file stands where the path needs a folder, so the logs folder cannot be created.
  // This also fails for a privileged user, unlike a folder without write permission.
  halvotest::write_file(tmp / "file", "not a folder");
  ScopedEnv dir("HALVOLAUNCHER_LOGS_DIR", (tmp / "file/logs").c_str());
  // Capturing starts before init, because the first line and the complaint about the file come
  // from there, and it ends after the guard has flushed.
  testing::internal::CaptureStdout();
  {
    auto guard = logging::init();
    HLOG_INFO("halvolauncher", "still logged");
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(contains(out, "HalvoLauncher logging initialized successfully"));
  EXPECT_TRUE(contains(out, "Failed to open the log file"));
  EXPECT_TRUE(contains(out, "halvolauncher: still logged"));
}

TEST(LogsDir, EnvironmentThenProgramDataFolder) {
  TempDir tmp;
  // Both base folders point into the temporary folder, so the fallback path below can be predicted
  // and does not depend on the user's home.
  ScopedEnv home("HOME", tmp.path().c_str());
  ScopedEnv data("XDG_DATA_HOME", (tmp / "share").c_str());
  {
    ScopedEnv v("HALVOLAUNCHER_LOGS_DIR", "/srv/logs here");
    EXPECT_EQ(logging::logs_dir(), fs::path("/srv/logs here"));
  }
  {
    ScopedEnv v("HALVOLAUNCHER_LOGS_DIR", "/srv/\xff");  // not text: ignored
    EXPECT_EQ(logging::logs_dir(), tmp / "share/halvolauncher/halvolauncher/data/logs");
  }
}

TEST(LogsDir, ActiveProfileAddsProfilesAndItsName) {
  // The profile is decided once per process: check it in a fresh process of its own.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // In this style the child runs the test program again from the start instead of continuing a
  // fork. A fork would inherit a profile already decided by an earlier test in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv home("HOME", "/nonexistent-home");
  ScopedEnv data("XDG_DATA_HOME", "/srv/share");
  ScopedEnv unset("HALVOLAUNCHER_LOGS_DIR", nullptr);
  // The name is reduced before it becomes a folder: the spaces, '#' and '!' are dropped, so "qa
  // run #2!" gives "qarun2".
  ScopedEnv profile("HALVOLAUNCHER_PROFILE", "qa run #2!");
  EXPECT_EXIT(std::exit(logging::logs_dir() ==
                                "/srv/share/halvolauncher/halvolauncher/data/logs/profiles/qarun2"
                            ? 0
                            : 1),
              testing::ExitedWithCode(0), "");
  // The flag is global, so the earlier style is put back for the tests that follow.
  GTEST_FLAG_SET(death_test_style, style);
}

// --- Fatal errors ------------------------------------------------------------------------------

class Crash : public LogRun {};

TEST_F(Crash, UncaughtExceptionLogsOneFatalLineAfterEverythingQueuedBefore) {
  // The block runs in a child process that dies by the signal, and the parent then reads the log
  // it left in the folder. The guard's destructor does not run in that case, so the thousand
  // queued lines reach the file only if the fatal-error handling writes them out first.
  EXPECT_EXIT(
      {
        auto guard = logging::init();
        for (int i = 0; i < 1000; ++i) HLOG_INFO("halvolauncher", "queued before", {{"i", i}});
        // An exception that escapes a thread's function ends the process.
        std::thread([] { throw std::runtime_error("config exploded"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
  const std::string text = log_text();
  EXPECT_TRUE(contains(text, "queued before i=999"));
  EXPECT_TRUE(contains(text, "ERROR"));
  EXPECT_TRUE(contains(
      text,
      " crash_handler: CRITICAL FATAL PANIC: Application encountered an unhandled panic at "
      "<unknown>: config exploded location=\"<unknown>\" payload=\"config exploded\""))
      << text;
  // The abort that follows is not reported a second time.
  EXPECT_EQ(count_of(text, "CRITICAL FATAL PANIC"), 1u);
  // The frames follow the report, the test program's own among them.
  const size_t report = text.find("CRITICAL FATAL PANIC");
  // Searched from the report onwards, so frames printed ahead of it would not satisfy the test.
  const size_t frames = text.find("Backtrace:", report);
  ASSERT_NE(frames, std::string::npos) << text;
  EXPECT_NE(text.find("core_logging_logging_test(", frames), std::string::npos) << text;
}

TEST_F(Crash, ExceptionWithoutTextGivesUnknownPayload) {
  // An int has no what() to ask for a text, so the report falls back to a fixed payload.
  EXPECT_EXIT(
      {
        auto guard = logging::init();
        std::thread([] { throw 42; }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(contains(log_text(), "unhandled panic at <unknown>: Unknown panic payload"));
}

TEST_F(Crash, PanicNamesFileLineAndColumnOfTheCaller) {
  EXPECT_EXIT(
      {
        auto guard = logging::init();
        logging::panic(std::string("bad state ") + std::to_string(7));
      },
      testing::KilledBySignal(SIGABRT), "");
  const std::string text = log_text();
  // The pattern leaves the folder, line and column open, so the test survives edits to this file,
  // yet it still requires that the place is this file and not the logging module.
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(unhandled panic at \S*logging_test\.cpp:\d+:\d+: bad state 7 location=")")))
      << text;
  EXPECT_EQ(count_of(text, "CRITICAL FATAL PANIC"), 1u);
}

// The allocator's own abort on a damaged heap (its lock held, its arenas unusable) still ends
// the process with the report and the frames: the handler allocates nothing.
TEST_F(Crash, AnAbortFromInsideTheAllocatorStillEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer replaces the allocator and reports the bad free itself";
#endif
  // The address lies inside a static array, so the allocator finds no valid block there and aborts
  // by itself. The pointer is volatile to keep the compiler from seeing what is freed and dropping
  // or rejecting the call. The expected text is matched against the child's standard error.
  EXPECT_EXIT(
      {
        auto guard = logging::init();
        HLOG_INFO("halvolauncher", "before the damage");
        alignas(16) static char not_from_malloc[64];
        void* volatile bad = not_from_malloc + 16;
        std::free(bad);
      },
      testing::KilledBySignal(SIGABRT), "CRITICAL FATAL PANIC");
  const std::string text = log_text();
  EXPECT_TRUE(contains(text, "\nBacktrace:\n")) << text;
}

TEST_F(Crash, FatalSignalsWriteOneLineToFileAndStderrAndStillKill) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(sig);
    // Each round expects exactly one report, so the report of the previous signal must be gone.
    clear();
    // The child must die by the very signal that was raised. A handler that reported it and then
    // ended with an exit code, or with a different signal, would fail here.
    EXPECT_EXIT(
        {
          auto guard = logging::init();
          HLOG_INFO("halvolauncher", "before the signal");
          std::raise(sig);
        },
        testing::KilledBySignal(sig),
        "CRITICAL FATAL PANIC: Application encountered an unhandled panic at signal SIG");
    const std::string text = log_text();
    EXPECT_EQ(count_of(text, "CRITICAL FATAL PANIC"), 1u) << text;
    EXPECT_TRUE(contains(text, " ERROR ")) << text;
    EXPECT_TRUE(
        contains(text,
                 " crash_handler: CRITICAL FATAL PANIC: Application encountered an unhandled "
                 "panic at signal SIG"))
        << text;
    EXPECT_TRUE(contains(text, "payload=\"Fatal signal SIG")) << text;
    // The signal's stack follows the line, one frame a line, down to the test program's frames.
    const size_t frames = text.find("\nBacktrace:\n", text.find("CRITICAL FATAL PANIC"));
    ASSERT_NE(frames, std::string::npos) << text;
    EXPECT_NE(text.find("core_logging_logging_test(", frames), std::string::npos) << text;
  }
}

}  // namespace

// A repeated message: identical lines within the interval are counted, not written; the next
// line after the interval and the flush carry the count, so the counts add up to every
// occurrence. Different field values are different lines; secrets stay redacted in the counted
// lines too; a filtered level counts nothing.
TEST_F(LogRun, RepeatedMessagesAreWrittenOncePerIntervalWithTheirCount) {
  constexpr logging::Logger kOwn{"halvolauncher::handlers::auth"};
  // Tells how many occurrences a line stands for: the number after a closing "count=", or 1 for a
  // line without it. Adding this up over the lines must give the number of log calls. Inside this
  // test it hides the function of the same name above.
  const auto count_of = [](const std::string& line) -> long {
    static const std::regex kCount(" count=([0-9]+)$");
    std::smatch m;
    return std::regex_search(line, m, kCount) ? std::stol(m[1]) : 1;
  };
  {
    // Declared outside the limiters' scopes, so each limiter is destroyed, and writes its open
    // counts, while the log is still running.
    auto guard = logging::init();
    {
      // Never past the interval: one line per distinct message, the rest written on destruction.
      logging::RepeatLimiter limiter(kOwn, Level::warn, std::chrono::hours(1));
      for (int i = 0; i < 1000; ++i) limiter.log("Ignored", {{"reason", "direct message"}});
      for (int i = 0; i < 10; ++i) limiter.log("Ignored", {{"reason", "typing"}});
      // The extra field makes this a different line from the ten before it, so it is written at
      // once and not added to their count.
      limiter.log("Ignored", {{"reason", "typing"}, {"token", "s3cr3t"}});
      logging::RepeatLimiter hidden(kOwn, Level::trace, std::chrono::hours(1));
      for (int i = 0; i < 5; ++i) hidden.log("Hidden");
    }
    {
      // A zero interval writes every occurrence as it comes.
      logging::RepeatLimiter every(kOwn, Level::warn, std::chrono::seconds(0));
      for (int i = 0; i < 3; ++i) every.log("Every time");
    }
    {
      // More distinct lines than are tracked: the counts still add up.
      logging::RepeatLimiter many(kOwn, Level::warn, std::chrono::hours(1));
      for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < logging::RepeatLimiter::kMaxKeys + 6; ++i)
          many.log("Many", {{"key", static_cast<unsigned long long>(i)}});
    }
  }
  std::map<std::string, long> total;
  std::map<std::string, int> lines;
  for (const auto& line : lines_of(log_text())) {
    for (const char* key :
         {"reason=\"direct message\"", "reason=\"typing\"", "Hidden", "Every time", "Many"})
      if (contains(line, key)) {
        total[key] += count_of(line);
        ++lines[key];
      }
    EXPECT_FALSE(contains(line, "s3cr3t")) << line;
  }
  // Of the 1000 equal calls the first is written as it comes and the other 999 are counted. The
  // destructor writes them as one line, which gives two lines and 1 + 999 = 1000.
  EXPECT_EQ(total["reason=\"direct message\""], 1000);
  EXPECT_EQ(lines["reason=\"direct message\""], 2);
  EXPECT_EQ(total["reason=\"typing\""], 11);  // 10 + 1 with a token, each counted on its own
  // The ten plain calls give one line and one with count=9, and the call with a token gives the
  // third. The sum is 1 + 9 + 1 = 11.
  EXPECT_EQ(lines["reason=\"typing\""], 3);
  EXPECT_EQ(lines["Hidden"], 0);
  EXPECT_EQ(lines["Every time"], 3);
  EXPECT_EQ(total["Every time"], 3);
  EXPECT_EQ(total["Many"], 2 * static_cast<long>(logging::RepeatLimiter::kMaxKeys + 6));
}

// A field that varies with every occurrence does not defeat the limit: past the sets of values
// a message tracks, the others are counted under the message, and their line keeps the fields
// that stayed the same, names the one that varied and carries the count. A zero interval still
// writes every occurrence, and a message of its own is written apart from the flood.
TEST_F(LogRun, AFieldThatVariesIsCountedUnderItsMessage) {
  constexpr logging::Logger kOwn{"halvolauncher::handlers::auth"};
  constexpr int kFlood = 20'000;
  const auto count_of = [](const std::string& line) -> long {
    static const std::regex kCount(" count=([0-9]+)$");
    std::smatch m;
    return std::regex_search(line, m, kCount) ? std::stol(m[1]) : 1;
  };
  {
    auto guard = logging::init();
    {
      logging::RepeatLimiter limiter(kOwn, Level::warn, std::chrono::hours(1));
      for (int i = 0; i < kFlood; ++i) {
        limiter.log("Flooded",
                    {{"game_id", "jogo" + std::to_string(i)}, {"reason", "not running"}});
        // Falls in the middle of the flood, when the flooded message has long used up its tracked
        // values. A different message must still be written straight away.
        if (i == kFlood / 2) limiter.log("Apart", {{"game_id", "jogo"}});
      }
      // The first kMaxValues calls each bring a new value and are written at once; the remaining
      // ones are open under the message. The single "Apart" line was written too and leaves
      // nothing open, so it does not change the figure.
      EXPECT_EQ(limiter.open_count(), kFlood - logging::RepeatLimiter::kMaxValues);
    }
    {
      logging::RepeatLimiter every(kOwn, Level::warn, std::chrono::seconds(0));
      for (int i = 0; i < 20; ++i) every.log("Every value", {{"n", i}});
    }
  }
  long flooded = 0;
  std::vector<std::string> flooded_lines, counted;
  int apart = 0, every = 0;
  for (const auto& line : lines_of(log_text())) {
    if (contains(line, "Flooded")) {
      flooded_lines.push_back(line);
      flooded += count_of(line);
      if (contains(line, " count=")) counted.push_back(line);
    }
    if (contains(line, "Apart")) ++apart;
    if (contains(line, "Every value")) ++every;
  }
  EXPECT_EQ(flooded, kFlood);
  // One line for each tracked value, plus the one that sums up the rest.
  EXPECT_EQ(flooded_lines.size(), logging::RepeatLimiter::kMaxValues + 1);
  // A tracked value occurs just once in the flood, so it has no count of its own to write. The
  // summary is the single line with a count.
  ASSERT_EQ(counted.size(), 1u) << log_text();
  EXPECT_TRUE(counted[0].ends_with("Flooded reason=\"not running\" varied=\"game_id\" count=" +
                                   std::to_string(kFlood - logging::RepeatLimiter::kMaxValues)))
      << counted[0];
  EXPECT_EQ(apart, 1);
  EXPECT_EQ(every, 20);
}

// A flood that stops inside the interval still shows its count: the line is written when the
// interval ends, with no later occurrence and no flush; one more occurrence after that starts a
// new count, so the counts still add up.
TEST_F(LogRun, ACountStillOpenIsWrittenWhenItsIntervalEnds) {
  constexpr logging::Logger kOwn{"halvolauncher::handlers::friends"};
  const std::string message = "Sincronização remota de status do jogador: online";
  // Waits until the limiter has no open count, without logging anything that could trigger the
  // writing. The 30 seconds are a limit for slow machines and not an expected duration.
  const auto written = [](logging::RepeatLimiter& limiter) {
    return halvotest::wait_until([&] { return limiter.open_count() == 0; },
                                 std::chrono::seconds(30));
  };
  {
    auto guard = logging::init();
    // The flood must end inside one interval: 10,000 lines take about 1 s in the sanitizer build
    // on a loaded machine.
    logging::RepeatLimiter limiter(kOwn, Level::info, std::chrono::seconds(3));
    for (int i = 0; i < 10'000; ++i) limiter.log(message);
    // The first call was written and 9,999 are open. Another figure here would mean that the
    // interval ended during the flood.
    EXPECT_EQ(limiter.open_count(), 9'999u);
    ASSERT_TRUE(written(limiter)) << "the count was never written";
    limiter.log(message);
    ASSERT_TRUE(written(limiter));
    // Stopped before the limiter's destructor could write anything itself.
    logging::shutdown();
  }
  std::vector<std::string> lines;
  for (const auto& line : lines_of(log_text()))
    if (contains(line, message)) lines.push_back(line);
  // The first occurrence, the count of the flood and the single call after it, in this order.
  ASSERT_EQ(lines.size(), 3u) << log_text();
  EXPECT_FALSE(contains(lines[0], "count=")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" count=9999")) << lines[1];
  // Within the interval of the count line it is counted (count=1), else written as it came.
  EXPECT_TRUE(lines[2].ends_with(" count=1") || !contains(lines[2], "count=")) << lines[2];
}

// The thread that writes the counts at their interval's end runs only while a count is open.
TEST_F(LogRun, TheRepeatThreadEndsWhenNoCountIsOpenAndStartsWithTheNextOne) {
  constexpr logging::Logger kOwn{"halvolauncher::handlers::friends"};
  const auto written = [](logging::RepeatLimiter& limiter) {
    return halvotest::wait_until([&] { return limiter.open_count() == 0; },
                                 std::chrono::seconds(30));
  };
  const auto gone = [] {
    return halvotest::wait_until([] { return threads_named("log-repeats") == 0; },
                                 std::chrono::seconds(30));
  };
  auto guard = logging::init();
  // Short, so that the counts are written soon and the thread's end can be watched in each round.
  // The limiter is declared after the guard and is therefore destroyed before it.
  logging::RepeatLimiter limiter(kOwn, Level::info, std::chrono::milliseconds(100));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    limiter.log("Pedido repetido");
    // The second call is what opens a count. The first alone is written directly and gives the
    // thread nothing to do.
    limiter.log("Pedido repetido");
    EXPECT_TRUE(halvotest::wait_until([] { return threads_named("log-repeats") == 1; },
                                      std::chrono::seconds(30)));
    // The count must be written before the thread's end is checked, because the thread has work as
    // long as a count is open. The second round then shows that a thread which has ended is
    // started again.
    ASSERT_TRUE(written(limiter));
    EXPECT_TRUE(gone()) << "the repeat thread stayed with nothing to write";
  }
  // The guard lives until the end of the test, so the log is closed by hand to have the lines in
  // the file before it is read. One count line per round is expected.
  logging::shutdown();
  EXPECT_EQ(count_of(log_text(), "Pedido repetido count=1"), 2u) << log_text();
}
