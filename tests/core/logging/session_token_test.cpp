// A session token of letters and digits met in running text, as the log file holds it: after a
// scheme word ("Bearer", "Basic") anywhere in a message or a field's text, a token that mixes
// digits into its letters is never written in clear, whatever stands around it; the same word
// followed by a plain word of a sentence stays.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logging/logging.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace logging = halvolauncher::core::logging;
using halvotest::ScopedEnv;
using halvotest::TempDir;

namespace {

// Hex and mixed letter-and-digit session tokens, none holding base64's or a JWT's marks.
const char* const kTokens[] = {"3f9a0c7e5b1d42e1", "3F9A0C7E5B1D42E1",
                               "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6", "sess1on9tokenXy"};

struct Around {
  const char* before;
  const char* after;
};
// Where the token stands in the text: inside a sentence, at its end with punctuation, in
// parentheses and quotes, on a line of its own among others.
const Around kAround[] = {{"refresh refused: Bearer ", " was rejected by the server"},
                          {"retrying with Bearer ", "."},
                          {"sent (Bearer ", ") twice"},
                          {"header was 'Bearer ", "' and the answer 401"},
                          {"first line\nthen Basic ", "\nlast line"},
                          {"", " Bearer "}};

class SessionTokenInText : public ::testing::Test {
 protected:
  TempDir tmp;
  ScopedEnv logs_dir{"HALVOLAUNCHER_LOGS_DIR", tmp.path().c_str()};
  ScopedEnv filter{"SPDLOG_LEVEL", nullptr};
  void TearDown() override { logging::shutdown(); }

  std::string log_text() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(tmp.path())) all += halvotest::read_file(e.path());
    return all;
  }
};

TEST_F(SessionTokenInText, NeverReachesTheLogFileInClear) {
  {
    auto guard = logging::init();
    for (const char* token : kTokens) {
      for (const Around& a : kAround) {
        // The last placement puts the scheme after the token: it is the one after it that counts.
        const std::string text = a.before[0] == '\0'
                                     ? std::string("Bearer ") + token + a.after + token + " end"
                                     : a.before + std::string(token) + a.after;
        HLOG_WARN("halvolauncher::core::auth", text);
        HLOG_WARN("halvolauncher::core::auth", "request failed", {{"detail", text}});
      }
    }
  }
  const std::string text = log_text();
  for (const char* token : kTokens) EXPECT_EQ(text.find(token), std::string::npos) << token;
  EXPECT_NE(text.find("Bearer [redacted] was rejected by the server"), std::string::npos);
  EXPECT_NE(text.find("retrying with Bearer [redacted]"), std::string::npos);
  EXPECT_NE(text.find("then Basic [redacted]"), std::string::npos);
}

TEST(SessionTokenRedaction, InsideAnyTextAndWordsOfASentenceStay) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"refresh refused: Bearer 3f9a0c7e5b1d42e1 was rejected",
       "refresh refused: Bearer [redacted] was rejected"},
      {"retrying with bearer A1B2C3D4E5F6, then", "retrying with bearer [redacted], then"},
      {"got Basic abcdefg1 back", "got Basic [redacted] back"},
      // Seven characters are too short to be a token; words without a digit are words.
      {"a basic render2 pass", "a basic render2 pass"},
      {"the bearer tokens expired", "the bearer tokens expired"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::redact_text(c.in), c.out) << c.in;
}

}  // namespace
