// Coalesced posts: many values from a worker thread reach the UI thread as a few updates, in
// order, ending with the latest one.
#include "ui/post.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

using namespace halvolauncher;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

TEST(LatestPost, ManyValuesBecomeFewUpdatesEndingWithTheLatest) {
  std::vector<int> applied;
  bool off_ui_thread = false;
  ui::LatestPost<int> post([&](int v) {
    off_ui_thread |= !ui::on_ui_thread();
    applied.push_back(v);
  });
  constexpr int kCount = 2000;
  std::thread worker([&] {
    for (int i = 1; i <= kCount; ++i) post(i);
  });
  worker.join();
  ASSERT_TRUE(
      halvotest::ui::wait_until([&] { return !applied.empty() && applied.back() == kCount; }));
  EXPECT_FALSE(off_ui_thread);
  // One update per frame at most: far fewer updates than values.
  EXPECT_LT(applied.size(), std::size_t(kCount));
  for (std::size_t i = 1; i < applied.size(); ++i) EXPECT_LT(applied[i - 1], applied[i]);

  // A later value, also posted from the UI thread itself, still arrives.
  post(kCount + 1);
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return applied.back() == kCount + 1; }));
  ASSERT_TRUE(halvotest::ui::flush_delayed_posts(2 * ui::LatestPost<int>::kFrame));
  EXPECT_EQ(applied.back(), kCount + 1);
}

// A value whose post its guard drops (its account ended before the post ran) applies nothing,
// and does not hold up the values after it: shared by the posts of every account (the presence
// link's own-status echo), the coalescer posts again for the next value.
TEST(LatestPost, AValueItsGuardDropsHoldsUpNoLaterOne) {
  std::vector<int> applied;
  ui::LatestPost<int> post([&](int v) { applied.push_back(v); }, std::chrono::milliseconds(0));
  bool holds = true;
  {
    const ui::PostGuard guard([&holds] { return holds; });
    post(1);
  }
  holds = false;
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_TRUE(applied.empty());
  post(2);
  EXPECT_TRUE(halvotest::ui::wait_until([&] { return !applied.empty(); }));
  EXPECT_EQ(applied, std::vector<int>{2});
}
