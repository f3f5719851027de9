// The notice gate on the UI thread's event loop: a burst of one key shows its first and its
// latest notice, a notice of another key shows at once, and a waiting notice never covers a
// newer one of another key.
#include "app/notices.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

namespace notices = halvolauncher::notices;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

TEST(NoticeGate, BurstsShowTheirFirstAndLatestNoticeAndNeverCoverANewerOne) {
  // Long enough that the posts after the first one always come within it.
  constexpr std::chrono::milliseconds kInterval{1000};
  struct Step {
    const char* key;
    const char* text;
  };
  const struct {
    const char* name;
    std::vector<Step> after_first;  // posted at once after "a1" has shown
    std::vector<std::string> shown;
    std::uint64_t coalesced_a;
  } cases[] = {
      // Both wait for the interval's end; the later replaces the earlier.
      {"one key", {{"a", "a2"}, {"a", "a3"}}, {"a1", "a3"}, 1},
      // Another key shows at once; the waiting one is older than it and is dropped.
      {"a newer key", {{"a", "a2"}, {"b", "b1"}}, {"a1", "b1"}, 1},
      // A notice that came after the other key's still shows at its turn.
      {"an older key", {{"b", "b1"}, {"a", "a2"}}, {"a1", "b1", "a2"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const notices::NoticeGate gate(kInterval);
    std::vector<std::string> shown;
    const auto post = [&](const char* key, const char* text) {
      gate.post(key, [&shown, text = std::string(text)] { shown.push_back(text); });
    };
    post("a", "a1");
    ASSERT_TRUE(h::wait_until([&] { return shown.size() == 1; }));
    for (const auto& p : c.after_first) post(p.key, p.text);
    ASSERT_TRUE(h::wait_until(
        [&] { return shown.size() + gate.coalesced("a") == c.shown.size() + c.coalesced_a; },
        10000));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(gate.coalesced("a"), c.coalesced_a);
  }

  // A burst from another thread: the first shows at once, the last at the interval's end, the
  // rest are counted.
  const notices::NoticeGate gate;
  std::vector<int> shown;
  std::thread burst([&] {
    for (int i = 0; i < 10000; ++i) gate.post("a", [&shown, i] { shown.push_back(i); });
  });
  burst.join();
  ASSERT_TRUE(h::wait_until([&] { return !shown.empty() && shown.back() == 9999; }));
  EXPECT_LE(shown.size(), 2u);
  EXPECT_EQ(shown.front() == 0 ? 9998u : 9999u, gate.coalesced("a"));
}

}  // namespace
