// The reference of the footprint benchmark: the smallest Qt Quick program that shows what the
// launcher's main window shows at first sight in size and kind, a frameless 1040x640 window
// with one rectangle. Only Qt Gui, Qml and Quick are linked.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

namespace {

constexpr char kWindow[] = R"(
import QtQuick

Window {
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1040
    height: 640
    visible: true
    color: "#101418"

    Rectangle {
        anchors.fill: parent
        anchors.margins: 24
        color: "#1c2430"
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(QByteArray(kWindow));
  if (engine.rootObjects().isEmpty()) return 1;
  return QGuiApplication::exec();
}
