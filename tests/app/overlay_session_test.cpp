// The overlaid game sessions with the friends window, offscreen (tests/app/overlay_session.h).
#include "app/overlay_session.h"

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

TEST_F(OverlaySessions, TheFriendsWindowOutlivesRoundsOfOverlaidSessions) {
  sessions_then_the_friends_window();
}

TEST_F(OverlaySessions, TheOpenFriendsWindowOutlivesTheSessionsEndings) {
  sessions_ending_under_the_friends_window(4);
}

}  // namespace
