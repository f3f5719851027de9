#pragma once

// A hand-driven clock for the UI thread's animations: while an AnimationClock exists, every
// Qt animation (Behaviors, NumberAnimation on ..., transitions) advances only when the test
// calls advance_to(), so an animated value can be read at exact animation times. Also the
// reference curve of the CSS-style cubic-bezier(x1, y1, x2, y2) easing, to compare against.
// For windows on the basic render loop (offscreen, or run_basic_loop_screenshot_tests under
// Xvfb): a threaded render loop installs its own driver, and then this one is refused.

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QVariantAnimation>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "support/ui/harness.h"

namespace halvotest::ui {

class AnimationClock : public QAnimationDriver {
 public:
  // Qt stops its animation timer whenever no animation runs and, on the next start, counts the
  // wall time spent stopped into the first step. An endless animation of the clock's own keeps
  // the timer running, so every step is exactly the clock's.
  AnimationClock() {
    skip_unless_animations_can_be_driven();
    install();
    set_animation_clock_installed(true);
    keep_running_.setStartValue(0.0);
    keep_running_.setEndValue(1.0);
    keep_running_.setDuration(1000);
    keep_running_.setLoopCount(-1);
    keep_running_.start();
    QCoreApplication::processEvents();
    step(1);
  }
  ~AnimationClock() override {
    keep_running_.stop();
    uninstall();
    set_animation_clock_installed(false);
  }
  AnimationClock(const AnimationClock&) = delete;
  AnimationClock& operator=(const AnimationClock&) = delete;

  // Qt reads the driver's time from its own start; the clock keeps one time line across
  // starts, so the time since the start is measured from where the clock stood then.
  qint64 elapsed() const override { return now_ - started_at_; }
  // Moves the clock to `ms` (from its own zero) and runs one animation tick there, then lets
  // the bindings that follow the animated values run.
  void advance_to(qint64 ms) {
    now_ = ms;
    advance();
    QCoreApplication::processEvents();
  }
  // Moves the clock `ms` further.
  void step(qint64 ms) { advance_to(now_ + ms); }
  qint64 now() const { return now_; }

  // Qt takes up an animation started between ticks only after a tick or two: this ticks 1 ms at
  // a time until `moved()` says the animated value has left its start, and returns the clock
  // time at which the animation began (1 ms before that tick). -1 when it never moves.
  template <class Moved>
  qint64 origin_of(Moved moved, int max_ticks = 200) {
    for (int i = 0; i < max_ticks; ++i) {
      step(1);
      if (moved()) return now_ - 1;
    }
    return -1;
  }

 protected:
  void start() override {
    started_at_ = now_;
    QAnimationDriver::start();
  }

 private:
  qint64 now_ = 0;
  qint64 started_at_ = 0;
  QVariantAnimation keep_running_;
};

// y of cubic-bezier(x1, y1, x2, y2) at x = t, t in [0, 1]: the curve's parameter found by
// bisection on its x, which is monotonic for x1, x2 in [0, 1].
inline double cubic_bezier(double x1, double y1, double x2, double y2, double t) {
  const auto coord = [](double a, double b, double s) {
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (coord(x1, x2, mid) < t ? lo : hi) = mid;
  }
  return coord(y1, y2, (lo + hi) / 2);
}

// A fade-in that starts from 0 and reaches 1 over `duration_ms` along the ease-out curve
// cubic-bezier(0, 0, 0.58, 1): finds where it starts on the clock, samples it along the way and
// checks its end.
inline void expect_ease_out_fade_in(AnimationClock& clock, const std::function<double()>& opacity,
                                    int duration_ms) {
  EXPECT_EQ(opacity(), 0);
  const qint64 start = clock.origin_of([&] { return opacity() > 0; });
  ASSERT_GE(start, 0);
  for (double at : {0.125, 0.25, 0.5, 0.75, 0.9375}) {
    SCOPED_TRACE(at);
    clock.advance_to(start + std::llround(at * duration_ms));
    EXPECT_NEAR(opacity(), cubic_bezier(0, 0, 0.58, 1, at), 0.015);
  }
  clock.advance_to(start + duration_ms);
  EXPECT_EQ(opacity(), 1.0);
}

}  // namespace halvotest::ui
