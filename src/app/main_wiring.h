#pragma once

// The main window's general callbacks (frame, navigation, help menu, invitation buttons, status
// menu; their handlers live in handlers/frame, handlers/friends and ui/navigation), the popup's
// buttons, and the two UI timers: tray polling every 150 ms (only with a tray icon) and the notice
// countdown every 200 ms. UI thread only.

#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/tray_icon.h"
#include "context/handler_context.h"
#include "ui/windows/toast_window.h"

namespace halvolauncher::main {

inline constexpr int kTrayPollMs = 150;
inline constexpr int kNoticeTickMs = 200;
// Two title-bar presses at most this far apart toggle maximise.
inline constexpr std::chrono::milliseconds kDoublePress{450};

// The timers start-up keeps for the whole run (a timer stops when it is destroyed).
struct UiTimers {
  std::unique_ptr<QTimer> tray_poll;  // null without a tray icon
  std::unique_ptr<QTimer> notice_tick;
};

UiTimers register_main_window_callbacks(const ui::MainWindow& main, const HandlerContext& ctx,
                                        TrayIcon* tray);

}  // namespace halvolauncher::main
