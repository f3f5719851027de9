#pragma once
// The title-bar buttons of the frameless windows, for the windows whose close only hides them
// and whose minimise only minimises them. The callbacks hold the window weakly, so a window
// never keeps itself alive.
#include <QQuickWindow>

namespace halvolauncher::ui {

template <class Window>
void hide_on_close(const Window& window) {
  window.on_close([weak = window.as_weak()] {
    if (auto w = weak.upgrade()) w->hide();
  });
}

template <class Window>
void minimize_on_request(const Window& window) {
  window.on_minimize([weak = window.as_weak()] {
    if (auto w = weak.upgrade())
      if (QQuickWindow* win = w->window()) win->showMinimized();
  });
}

}  // namespace halvolauncher::ui
