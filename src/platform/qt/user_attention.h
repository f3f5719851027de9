#pragma once

// Whether the user should not be disturbed by a popup, and placing a popup next to the taskbar.
//
// The Linux form: the desktop offers no portable "busy / full screen / presenting" query, so
// the state is unknown (popups allowed) unless a caller set it (tests, or a desktop-specific
// probe). UI thread only.

#include <optional>

class QWindow;

namespace halvolauncher::platform::qt {

enum class NotificationState {
  unknown,       // no answer: popups allowed
  accepts,       // the user accepts notifications
  busy,          // do not disturb
  fullscreen,    // a full-screen program runs in front
  presentation,  // presentation mode
};

NotificationState user_notification_state();
// Replaces the answer of user_notification_state(); nullopt returns to the platform's answer.
void set_user_notification_state(std::optional<NotificationState> state);
// Busy, full screen or presenting.
bool user_busy();

// Distance between a popup and the edges of the screen's available area.
inline constexpr int kPopupMargin = 16;

struct PopupPlacement {
  int x = 0;
  int y = 0;
};
// Bottom-right of the available area (logical pixels) with the margin, never below 0; without a
// screen, 1896 − width and 1032 − height.
PopupPlacement popup_position(int available_right, int available_bottom, int width, int height);

// Places the popup at the bottom-right of its screen's available area and shows it without
// activating it, above other windows. The window should carry Qt::Tool, FramelessWindowHint,
// WindowStaysOnTopHint and WindowDoesNotAcceptFocus (applied here when missing).
void show_popup_without_focus(QWindow& window);

}  // namespace halvolauncher::platform::qt
