#pragma once

// The game's pointer and key input as Qt events sent to the overlay's windows. UI thread.

#include <QElapsedTimer>
#include <QPointF>
#include <QQuickWindow>
#include <cstdint>
#include <optional>

#include "halvo_sdk/overlay_messages.h"

namespace halvolauncher::overlay_host {

// What one window's pointer input remembers between the game's messages.
struct PointerState {
  Qt::MouseButtons buttons;
  // The last press, to tell a double click.
  QElapsedTimer last_press;
  QPointF last_press_at;
  Qt::MouseButton last_press_button = Qt::NoButton;
  bool last_press_was_double = false;
  // A wheel event was handed to the window and no frame has been drawn since. Each wheel event
  // restarts a scroll's flick, and one restarted more often than its animation ticks never
  // moves: the wheel messages that come meanwhile are summed and handed on after the frame.
  bool wheel_awaits_frame = false;
  std::optional<halvo_sdk::overlay::Pointer> held_wheel;
  // Tells the wait for a frame apart from a later one, for the timer that ends a wait no frame
  // ends (a wheel that moved nothing).
  std::uint64_t wheel_wait = 0;
};

class InputTranslator {
 public:
  // `scale`: the game's physical pixels per logical pixel.
  explicit InputTranslator(double scale) : scale_(scale) { input_clock_.start(); }

  void pointer(QQuickWindow& window, PointerState& o, const halvo_sdk::overlay::Pointer& m) const;
  void key(QQuickWindow& window, const halvo_sdk::overlay::Key& m) const;

 private:
  double scale_;
  // The timestamps of the input events made from the game's messages: Qt Quick reads the time
  // between wheel events (a wheel scroll's speed) from them.
  QElapsedTimer input_clock_;
};

}  // namespace halvolauncher::overlay_host
