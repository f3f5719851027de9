#pragma once

// The game's pointer and key input as Qt events sent to the overlay's windows. UI thread.

#include <QElapsedTimer>
#include <QPointF>
#include <QQuickWindow>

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
