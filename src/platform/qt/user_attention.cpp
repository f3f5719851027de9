/*
 * Answers whether a popup would disturb the user, and puts popups in the bottom-right corner of
 * the screen. A state set by the caller wins over the probe, which is built on the first query
 * unless options were given before. Both live in function-local statics without a lock.
 */
#include "platform/qt/user_attention.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace halvolauncher::platform::qt {
namespace {

using platform::user_attention_options_from_environment;
using platform::UserAttention;

std::optional<NotificationState>& override_state() {
  static std::optional<NotificationState> state;
  return state;
}

// Made on first use, for the session of this process's environment.
std::unique_ptr<UserAttention>& probe() {
  static std::unique_ptr<UserAttention> slot;
  return slot;
}

constexpr Qt::WindowFlags kPopupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

}  // namespace

NotificationState user_notification_state() {
  // Checked first, so a set state means the probe is neither built nor queried.
  if (override_state()) return *override_state();
  if (!probe())
    probe() = std::make_unique<UserAttention>(user_attention_options_from_environment());
  return probe()->query();
}

void set_user_attention_options(const platform::UserAttentionOptions& options) {
  probe() = std::make_unique<UserAttention>(options);
}

void set_user_notification_state(std::optional<NotificationState> state) {
  override_state() = state;
}

bool user_busy() { return suppresses_popup(user_notification_state()); }

PopupPlacement popup_position(int available_right, int available_bottom, int width, int height) {
  // With a right edge of 1920 and a width of 300, x is 1920 - 300 - 16 = 1604; a width of 2000
  // would give -96 and becomes 0.
  return {std::max(0, available_right - width - kPopupMargin),
          std::max(0, available_bottom - height - kPopupMargin)};
}

void show_popup_without_focus(QWindow& window) {
  // Qt::Tool spans several bits, so the test compares against the whole mask; a non-zero result
  // could come from a single flag.
  if ((window.flags() & kPopupFlags) != kPopupFlags) window.setFlags(window.flags() | kPopupFlags);
  const int width = std::max(1, window.width());
  const int height = std::max(1, window.height());
  QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  PopupPlacement at;
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel column: the edge lies one further.
    at = popup_position(area.x() + area.width(), area.y() + area.height(), width, height);
  } else {
    at = {1896 - width, 1032 - height};
  }
  // Positioned before it is shown, so that it does not first appear elsewhere.
  window.setPosition(at.x, at.y);
  window.setVisible(true);
  window.raise();
}

}  // namespace halvolauncher::platform::qt
