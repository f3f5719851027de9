#pragma once

// The tray icon: "Abrir HalvoLauncher", a separator and "Sair do HalvoLauncher", the tooltip
// "HalvoLauncher - Halvo Studios" and the application icon. Menu choices and clicks on the icon
// are queued and handled by poll_tray_events() every 150 ms. UI thread only.

#include <QObject>
#include <deque>
#include <memory>
#include <string_view>

#include "base/error.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace halvolauncher::lifecycle {
class Lifecycle;
}

namespace halvolauncher::main {

inline constexpr std::string_view kTrayOpen = "Abrir HalvoLauncher";
inline constexpr std::string_view kTrayExit = "Sair do HalvoLauncher";
inline constexpr std::string_view kTrayTooltip = "HalvoLauncher - Halvo Studios";
// The picture the QML module holds, which the main window also names as its icon.
inline constexpr const char* kAppIconResource = ":/qt/qml/Halvo/icons/halvo_launcher.png";

inline constexpr std::string_view kTrayDecodeFailed = "Falha ao decodificar imagem para a bandeja";
inline constexpr std::string_view kTrayImageFailed = "Falha ao criar ícone da bandeja";
inline constexpr std::string_view kTrayInitFailed =
    "Falha ao inicializar o ícone na bandeja do sistema";

class TrayIcon {
 public:
  enum class MenuEvent { open, exit };
  enum class IconEvent { left_click, other };

  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  QSystemTrayIcon& icon() const { return *icon_; }
  QMenu& menu() const { return *menu_; }
  QAction& open_action() const { return *open_; }
  QAction& exit_action() const { return *exit_; }

  std::deque<MenuEvent> take_menu_events() { return std::exchange(menu_events_, {}); }
  std::deque<IconEvent> take_icon_events() { return std::exchange(icon_events_, {}); }

 private:
  friend base::Result<std::unique_ptr<TrayIcon>> create_tray_icon(bool require_system_tray);
  TrayIcon() = default;

  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  QAction* open_ = nullptr;
  QAction* exit_ = nullptr;
  std::deque<MenuEvent> menu_events_;
  std::deque<IconEvent> icon_events_;
};

// Fails with one of the three texts above (the cause below it) when the icon cannot be decoded or
// made, or, with require_system_tray, when the desktop offers no tray.
base::Result<std::unique_ptr<TrayIcon>> create_tray_icon(bool require_system_tray = true);

// Menu choices in arrival order ("Abrir" restores, "Sair" quits), then released left clicks on the
// icon (restore).
void poll_tray_events(TrayIcon& tray, lifecycle::Lifecycle& life);

}  // namespace halvolauncher::main
