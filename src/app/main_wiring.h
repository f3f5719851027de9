#pragma once

// The main window's general callbacks (frame, navigation, help menu, invitation buttons, status
// menu), the popup's buttons, and the two UI timers: tray polling every 150 ms (only with a
// tray icon) and the notice countdown every 200 ms. UI thread only.

#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/handler_context.h"
#include "app/tray_icon.h"
#include "ui/windows/toast_window.h"

namespace halvolauncher::main {

inline constexpr int kTrayPollMs = 150;
inline constexpr int kNoticeTickMs = 200;
// Two title-bar presses at most this far apart toggle maximise.
inline constexpr std::chrono::milliseconds kDoublePress{450};

// The two web origins: the web shop (pages opened with the account) and the public site.
inline constexpr std::string_view kWebShopOrigin = "https://loja.halvo.games";
inline constexpr std::string_view kPublicSiteOrigin = "https://halvo.games";

// The timers start-up keeps for the whole run (a timer stops when it is destroyed).
struct UiTimers {
  std::unique_ptr<QTimer> tray_poll;  // null without a tray icon
  std::unique_ptr<QTimer> notice_tick;
};

UiTimers wire_main_window(const ui::MainWindow& main, const HandlerContext& ctx, TrayIcon* tray);

// The main window's weak handle for threads that are not UI handlers; written once.
std::optional<ui::Weak<ui::MainWindow>> main_window_handle();

// The popup's buttons and the notice card's buttons. Accept acts on an invitation only while the
// notice is an invitation; decline forgets the pending invitation only while the popup shows it;
// the popup's close button only hides the popup.
void on_toast_accept(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main);
void on_toast_decline(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main);
void on_toast_close(const ui::ToastWindow& toast);
void accept_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx);
void dismiss_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx);

// Opens the address in the default browser; a failure is ignored.
void open_url(const std::string& url);

}  // namespace halvolauncher::main
