// The overlay UI host with one press of "Convidar" in its friends window: the invite callback
// of the window's state raised as the window's QML raises it, once the window shows a friend,
// for the user id and name given in HALVO_TEST_INVITE ("<user id> <user name>"). The overlay
// never shows that button itself; everything else is the real launcher in its overlay mode.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <cstdlib>
#include <string>

#include "app/launcher.h"

namespace {

void press_invite_once() {
  const char* invite = std::getenv("HALVO_TEST_INVITE");
  if (invite == nullptr) return;
  const QString text = QString::fromUtf8(invite);
  const qsizetype space = text.indexOf(' ');
  if (space <= 0) return;
  const QString user_id = text.left(space);
  const QString user_name = text.mid(space + 1);
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, user_id, user_name] {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      auto* quick = qobject_cast<QQuickWindow*>(w);
      if (quick == nullptr || !quick->isVisible() || quick->title() != "Amigos - HalvoLauncher")
        continue;
      QObject* state = quick->property("state").value<QObject*>();
      if (state == nullptr || state->property("friend_count").toInt() < 1) return;
      timer->stop();
      timer->deleteLater();
      QMetaObject::invokeMethod(state, "raise_invite_friend", Q_ARG(QString, user_id),
                                Q_ARG(QString, user_name));
      return;
    }
  });
  timer->start();
}

}  // namespace

// Runs on the UI thread as the host's application object is made.
Q_COREAPP_STARTUP_FUNCTION(press_invite_once)

// Started as the launcher is for the overlay: with "--overlay-ui-host".
int main(int argc, char** argv) { return halvolauncher::main::run(argc, argv); }
