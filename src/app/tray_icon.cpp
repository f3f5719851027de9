/*
 * Builds the tray icon and its menu, and turns what the user does there into lifecycle calls. The
 * picture, the pixmap and the desktop's tray are checked first, so a failure returns before a menu
 * or icon exists. Qt's signal handlers only append to the two queues of the TrayIcon; restoring
 * and quitting run later, when poll_tray_events drains them.
 */
#include "app/tray_icon.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <utility>

#include "lifecycle/lifecycle.h"
#include "ui/window_host.h"

namespace halvolauncher::main {

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and deleting
// them through unique_ptr needs the complete types.
TrayIcon::~TrayIcon() = default;

base::Result<std::unique_ptr<TrayIcon>> create_tray_icon(bool require_system_tray) {
  QImage image = ui::read_picture(QString::fromLatin1(kAppIconResource));
  if (image.isNull())
    return base::fail(std::string(kTrayDecodeFailed), "the embedded PNG could not be read");
  image = image.convertToFormat(QImage::Format_RGBA8888);
  QPixmap pixmap = QPixmap::fromImage(image);
  if (pixmap.isNull() || pixmap.width() != image.width() || pixmap.height() != image.height())
    return base::fail(std::string(kTrayImageFailed), "the pixels could not be turned into an icon");
  if (require_system_tray && !QSystemTrayIcon::isSystemTrayAvailable())
    return base::fail(std::string(kTrayInitFailed), "the desktop offers no system tray");

  // The constructor is private, so make_unique could not reach it; this friend function can.
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->menu_ = std::make_unique<QMenu>();
  tray->open_ =
      tray->menu_->addAction(QString::fromUtf8(kTrayOpen.data(), qsizetype(kTrayOpen.size())));
  tray->menu_->addSeparator();
  tray->exit_ =
      tray->menu_->addAction(QString::fromUtf8(kTrayExit.data(), qsizetype(kTrayExit.size())));
  // The icon reads the picture when the tray asks for it; the pixmap above only checked it.
  tray->icon_ =
      std::make_unique<QSystemTrayIcon>(ui::picture_icon(QString::fromLatin1(kAppIconResource)));
  tray->icon_->setToolTip(QString::fromUtf8(kTrayTooltip.data(), qsizetype(kTrayTooltip.size())));
  // setContextMenu takes no ownership: menu_ keeps the menu alive, and being declared before icon_
  // it is destroyed after it.
  tray->icon_->setContextMenu(tray->menu_.get());

  // The handlers hold the object's address, which stays the same when the unique_ptr moves to the
  // caller. The icon is their context object, so the connections end with it.
  TrayIcon* raw = tray.get();
  QObject::connect(raw->open_, &QAction::triggered, raw->icon_.get(),
                   [raw] { raw->menu_events_.push_back(TrayIcon::MenuEvent::open); });
  QObject::connect(raw->exit_, &QAction::triggered, raw->icon_.get(),
                   [raw] { raw->menu_events_.push_back(TrayIcon::MenuEvent::exit); });
  // Qt reports a click (Trigger) when the left button is released over the icon.
  QObject::connect(raw->icon_.get(), &QSystemTrayIcon::activated, raw->icon_.get(),
                   [raw](QSystemTrayIcon::ActivationReason why) {
                     raw->icon_events_.push_back(why == QSystemTrayIcon::Trigger
                                                     ? TrayIcon::IconEvent::left_click
                                                     : TrayIcon::IconEvent::other);
                   });
  tray->icon_->show();
  return tray;
}

void poll_tray_events(TrayIcon& tray, lifecycle::Lifecycle& life) {
  // Taking the events leaves an empty queue behind, so a choice that arrives during the loop waits
  // for the next poll.
  for (auto event : tray.take_menu_events()) {
    if (event == TrayIcon::MenuEvent::open)
      life.restore(std::nullopt);
    else
      life.request_shutdown(lifecycle::Reason::tray_exit);
  }
  for (auto event : tray.take_icon_events())
    if (event == TrayIcon::IconEvent::left_click) life.restore(std::nullopt);
}

}  // namespace halvolauncher::main
