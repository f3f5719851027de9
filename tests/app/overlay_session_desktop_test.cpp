// The overlaid game sessions with the friends window (tests/app/overlay_session.h) on a real X
// server with Qt Quick's threaded render loop, the scene drawn on a render thread of each window
// as on a desktop: without a display the program runs itself again under xvfb-run.
#include <cstdlib>

#include "app/overlay_session.h"

int main(int argc, char** argv) {
#if !defined(__SANITIZE_THREAD__)
  // Under the race detector the scene stays on the UI thread: the render thread's hand-offs go
  // through Qt's futex-based locks, which it does not see, so every item painted there would be
  // reported.
  ::setenv("QSG_RENDER_LOOP", "threaded", 1);
#endif
  return halvotest::ui::run_screenshot_tests(argc, argv);
}

namespace {

class OverlaySessionsOnDesktop : public OverlaySessions {};

TEST_F(OverlaySessionsOnDesktop, TheFriendsWindowOutlivesRoundsOfOverlaidSessions) {
  sessions_then_the_friends_window();
}

TEST_F(OverlaySessionsOnDesktop, TheOpenFriendsWindowOutlivesTheSessionsEndings) {
  sessions_ending_under_the_friends_window(4);
}

}  // namespace
