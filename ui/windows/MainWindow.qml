import QtQuick
import Halvo

Window {
    id: root
    required property MainWindowState state
    width: 1040
    height: 640
    color: Theme.bar
}
