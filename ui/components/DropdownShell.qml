import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Halvo

// The shell of the header menus: fades in over 110 ms when created, a blurred drop shadow (6 px
// down, 14 px blur, black at 80 %), a #151515 panel with a #383838 border and radius 6, a touch
// area that takes clicks on the panel, and a column of entries (6 px padding, 2 px spacing).
Item {
    id: shell
    default property alias entries: column.data
    property real panel_width: 220
    // Each menu has its fixed box; the entries stack from the top and spare room stays below.
    property real panel_height: column.implicitHeight + 12
    property bool fade_in: true
    width: panel_width
    height: panel_height
    opacity: fade_in ? 0 : 1

    NumberAnimation on opacity {
        running: shell.fade_in
        from: 0; to: 1
        duration: Theme.menuOpen
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    // The panel's shape, drawn only through its blurred shadow; the opaque panel covers it.
    Rectangle {
        id: shadow_shape
        anchors.fill: parent
        radius: 6
        color: "#000000"
        visible: false
    }
    DropShadow {
        objectName: "dropdown_shadow"
        anchors.fill: shadow_shape
        source: shadow_shape
        horizontalOffset: 0
        verticalOffset: 6
        radius: 14
        samples: 29
        color: Qt.rgba(0, 0, 0, 0.8)
        transparentBorder: true
        cached: true
    }

    Rectangle {
        objectName: "dropdown_panel"
        anchors.fill: parent
        color: Theme.bar
        border.width: 1
        border.color: Theme.borderStrong
        radius: 6
        clip: true
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: column
            x: 6; y: 6
            width: shell.width - 12
            spacing: 2
        }
    }
}
