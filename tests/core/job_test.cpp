// The long-job contract: phase texts, the stop control shared by copies, the endings and their
// texts, the throttle.
#include "core/job.h"

#include <thread>

#include <gtest/gtest.h>

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::job;

TEST(Job, PhaseTexts) {
  struct Case {
    JobPhase phase;
    std::string_view text;
  };
  for (const auto& c :
       {Case{JobPhase::downloading, "downloading"},
        Case{JobPhase::downloading_chunks, "downloading_chunks"},
        Case{JobPhase::decompressing, "decompressing"}, Case{JobPhase::verifying, "verifying"},
        Case{JobPhase::uploading, "uploading"}})
    EXPECT_EQ(phase_text(c.phase), c.text);
}

// A total of 0 counts as complete, so it gives 1.0 instead of a division by zero, and a count past
// the total is capped: 9 of 4 gives 1.0, while 1 of 4 gives 0.25.
TEST(Job, FractionIsBoundedAndWholeForNoTotal) {
  struct Case {
    std::uint64_t done, total;
    float fraction;
  };
  for (const auto& c : {Case{0, 0, 1.0f}, Case{5, 0, 1.0f}, Case{1, 4, 0.25f}, Case{9, 4, 1.0f},
                        Case{0, 10, 0.0f}}) {
    JobProgress p{JobPhase::downloading, c.done, c.total, {}};
    EXPECT_FLOAT_EQ(p.fraction(), c.fraction) << c.done << "/" << c.total;
  }
}

TEST(Job, ControlCopiesShareOneStopAndPauseWins) {
  struct Case {
    bool pause, cancel;
    JobEnd end;
    std::string_view text;
  };
  for (const auto& c :
       {Case{false, false, JobEnd::done, ""}, Case{true, false, JobEnd::paused, kPausedText},
        Case{false, true, JobEnd::cancelled, kCancelledText},
        Case{true, true, JobEnd::paused, kPausedText}}) {
    JobControl owner;
    // The copy and its token are taken before any stop is requested, so a request made through
    // owner can reach them only through state the copies share.
    JobControl job = owner;
    auto token = job.token();
    EXPECT_FALSE(token.stop_requested());
    // The requests come from another thread, and the join orders them before the checks. Cancel
    // goes first, so the row with both shows that a later pause still decides the ending.
    std::thread t([&] {
      if (c.cancel) owner.cancel();
      if (c.pause) owner.pause();
    });
    t.join();
    EXPECT_EQ(job.stop_requested(), c.pause || c.cancel);
    EXPECT_EQ(token.stop_requested(), c.pause || c.cancel);
    EXPECT_EQ(job.stop_end(), c.end);
    EXPECT_EQ(job.cancel_requested(), c.cancel) << "a cancel stays known behind a pause";
    // Without a stop there is no ending to build, so the done row leaves before stopped().
    if (c.end == JobEnd::done) continue;
    auto out = JobOutcome::stopped(job);
    EXPECT_EQ(out.end, c.end);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->message(), c.text);
    EXPECT_FALSE(out);
    EXPECT_EQ(out.status().error().message(), c.text);
  }
  // A fresh control is not stopped by an earlier one.
  JobControl first;
  first.cancel();
  EXPECT_FALSE(JobControl().stop_requested());
}

TEST(Job, OutcomeOfStatusAndOwnCancelText) {
  EXPECT_TRUE(JobOutcome::of({}));
  EXPECT_TRUE(JobOutcome::of({}).status());
  auto failed = JobOutcome::of(fail("x", "why"));
  EXPECT_EQ(failed.end, JobEnd::failed);
  EXPECT_EQ(failed.status().error().chain(), "x: why");
  JobControl c;
  c.cancel();
  // A text passed in replaces the standard cancel text.
  EXPECT_EQ(JobOutcome::stopped(c, "outro texto").error->message(), "outro texto");
}

TEST(Job, ThrottleLetsForcedReportsThrough) {
  Throttle never(std::chrono::hours(1));
  // The interval counts from construction: with one hour to wait, even the first unforced call is
  // not due.
  EXPECT_FALSE(never.due());
  EXPECT_TRUE(never.due(true));
  // A forced report does not open the way for the unforced one after it.
  EXPECT_FALSE(never.due());
  // With a zero interval two calls in a row are both due, even if the clock has not advanced
  // between them.
  Throttle always(std::chrono::steady_clock::duration::zero());
  EXPECT_TRUE(always.due());
  EXPECT_TRUE(always.due());
}
