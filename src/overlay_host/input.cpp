/*
 * Turns the game's pointer and key messages into Qt events and sends them straight to an overlay
 * window. Positions are scaled to logical pixels, and the buttons held and the last press are kept
 * per window in PointerState, from which drags and double clicks are built. Messages must be
 * passed in the game's order for that state to hold.
 */
#include "overlay_host/input.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace halvolauncher::overlay_host {

namespace {

namespace ov = halvo_sdk::overlay;

Qt::KeyboardModifiers modifiers_of(std::int32_t bits) {
  Qt::KeyboardModifiers m;
  if (bits & ov::kShiftModifier) m |= Qt::ShiftModifier;
  if (bits & ov::kControlModifier) m |= Qt::ControlModifier;
  if (bits & ov::kAltModifier) m |= Qt::AltModifier;
  return m;
}

// A missing or unknown name gives NoButton, which makes pointer() drop the press or release.
Qt::MouseButton button_of(const std::optional<std::string>& name) {
  if (!name) return Qt::NoButton;
  if (*name == "left") return Qt::LeftButton;
  if (*name == "right") return Qt::RightButton;
  if (*name == "middle") return Qt::MiddleButton;
  return Qt::NoButton;
}

// The item that has the window's focus. Activation is asynchronous, so right after a click
// the window may not be active yet; the focus chain already names the item the click focused.
QQuickItem* focus_item(QQuickWindow& w) {
  if (QQuickItem* active = w.activeFocusItem()) return active;
  QQuickItem* item = w.contentItem();
  // Follows the chain from one focus scope to the item focused inside it, and stops where a scope
  // names nothing further or names itself.
  while (item != nullptr) {
    QQuickItem* next = item->scopedFocusItem();
    if (next == nullptr || next == item) break;
    item = next;
  }
  // Ending at the content item means that nothing has focus, and key() then sends to the window.
  return item == w.contentItem() ? nullptr : item;
}

}  // namespace

void InputTranslator::pointer(QQuickWindow& window, PointerState& o, const ov::Pointer& m) const {
  QQuickWindow* w = &window;
  // At a scale of 1.5 the physical point 300, 150 becomes 200, 100.
  const QPointF at(m.x / scale_, m.y / scale_);
  const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
  if (m.kind == "leave") {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    return;
  }
  if (m.kind == "wheel") {
    // Summed wheel messages (infinite at worst, never NaN: each one is finite) stay within what a
    // Qt event carries.
    constexpr double kMaxDelta = 1'000'000;
    // Clamped before rounding, because converting an infinite or huge double to int is undefined.
    const double delta = std::clamp(m.delta_y, -kMaxDelta, kMaxDelta);
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, static_cast<int>(std::lround(delta))), o.buttons,
                      mods, Qt::NoScrollPhase, false);
    wheel.setTimestamp(input_clock_.elapsed());
    QCoreApplication::sendEvent(w, &wheel);
    return;
  }
  if (m.kind == "move") {
    // A move has no button of its own; the held buttons passed with it are what make it a drag.
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, o.buttons, mods);
    move.setTimestamp(input_clock_.elapsed());
    QCoreApplication::sendEvent(w, &move);
    return;
  }
  const Qt::MouseButton button = button_of(m.button);
  if (button == Qt::NoButton) return;
  if (m.kind == "down") {
    if (!w->isActive()) w->requestActivate();
    // Qt expects buttons() to include the button on its press and to lack it on its release, so
    // the state changes before each event is sent.
    o.buttons |= button;
    QMouseEvent press(QEvent::MouseButtonPress, at, at, button, o.buttons, mods);
    press.setTimestamp(input_clock_.elapsed());
    QCoreApplication::sendEvent(w, &press);
    const auto* hints = QGuiApplication::styleHints();
    // A press that completed a double click cannot start another, so four quick clicks give two
    // double clicks, on the second and the fourth.
    const bool double_click =
        !o.last_press_was_double && o.last_press_button == button && o.last_press.isValid() &&
        o.last_press.elapsed() <= hints->mouseDoubleClickInterval() &&
        (at - o.last_press_at).manhattanLength() <= hints->mouseDoubleClickDistance();
    if (double_click) {
      QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, button, o.buttons, mods);
      dbl.setTimestamp(input_clock_.elapsed());
      QCoreApplication::sendEvent(w, &dbl);
    }
    o.last_press_was_double = double_click;
    o.last_press_button = button;
    o.last_press_at = at;
    o.last_press.start();
  } else {
    o.buttons &= ~button;
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, button, o.buttons, mods);
    release.setTimestamp(input_clock_.elapsed());
    QCoreApplication::sendEvent(w, &release);
  }
}

void InputTranslator::key(QQuickWindow& window, const ov::Key& m) const {
  QQuickWindow* w = &window;
  if (!w->isActive()) w->requestActivate();
  // Any kind other than "down" counts as a release.
  QKeyEvent key(m.kind == "down" ? QEvent::KeyPress : QEvent::KeyRelease, m.key,
                modifiers_of(m.modifiers), QString::fromStdString(m.text));
  // Sent to the item directly, since the activation requested above may not have taken effect yet.
  if (QQuickItem* item = focus_item(*w))
    QCoreApplication::sendEvent(item, &key);
  else
    QCoreApplication::sendEvent(w, &key);
}

}  // namespace halvolauncher::overlay_host
