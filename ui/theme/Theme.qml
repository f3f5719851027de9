pragma Singleton
import QtQuick

QtObject {
    readonly property color bar: "#151515"
}
