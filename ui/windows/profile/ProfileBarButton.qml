import QtQuick
import Halvo

// A 26 x 24 button of the profile window's title bar: a rounded background and a tinted icon,
// both coloured by the host's bindings on `hovered` and `pressed`, animated linearly.
Rectangle {
    id: button
    property string icon: ""
    property int icon_size: 10
    property real icon_x: 8
    property real icon_y: 7
    property color background_color: "transparent"
    property color icon_color: Theme.idle
    property int background_ms: 100
    property int icon_ms: 100
    readonly property bool hovered: touch.containsMouse
    readonly property bool pressed: touch.pressed
    signal clicked()

    implicitWidth: 26
    implicitHeight: 24
    radius: 4
    color: background_color
    Behavior on color { ColorAnimation { duration: button.background_ms; easing.type: Easing.Linear } }

    PointerArea {
        id: touch
        objectName: button.objectName + "_touch"
        onClicked: button.clicked()
    }
    SvgIcon {
        objectName: button.objectName + "_icon"
        x: button.icon_x; y: button.icon_y
        width: button.icon_size; height: button.icon_size
        svg: button.icon
        color: button.icon_color
        Behavior on color {
            enabled: button.icon_ms > 0
            ColorAnimation { duration: button.icon_ms; easing.type: Easing.Linear }
        }
    }
}
