#pragma once

// Whether the user should not be disturbed by a popup, and placing a popup next to the taskbar.
//
// The answer comes from one platform::UserAttention for this process's session (the X display
// and session bus of its environment, made on first use) unless a caller set one. UI thread only.

#include <optional>

#include "platform/user_attention.h"

class QWindow;

namespace halvolauncher::platform::qt {

using platform::NotificationState;

NotificationState user_notification_state();
// Replaces the answer of user_notification_state(); nullopt returns to the platform's answer.
void set_user_notification_state(std::optional<NotificationState> state);
// Asks another display and bus from now on (tests point it at a session of their own).
void set_user_attention_options(const platform::UserAttentionOptions& options);
// Busy, full screen, presenting or away (platform::suppresses_popup).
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
