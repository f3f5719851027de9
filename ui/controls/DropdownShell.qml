import QtQuick
import QtQuick.Layouts
import Halvo

// The shell of the header menus: fades in over 110 ms when created, a blurred drop shadow (6 px
// down, 14 px blur, black at 80 %; layered translucent rectangles where the scene graph draws no
// shader effects), a Theme.bar panel with a Theme.borderStrong border and radius 6, a touch area that takes
// clicks on the panel, and a column of entries (6 px padding and 2 px spacing unless the panel
// sets its own).
Item {
    id: shell
    default property alias entries: column.data
    property real panel_width: 220
    property real column_padding: 6
    property real column_spacing: 2
    // Each menu has its fixed box; the entries stack from the top and spare room stays below.
    property real panel_height: column.implicitHeight + 2 * column_padding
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

    MenuShadow {
        anchors.fill: parent
        shown: shell.visible
        band_drop: 8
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
            x: shell.column_padding; y: shell.column_padding
            width: shell.width - 2 * shell.column_padding
            spacing: shell.column_spacing
        }
    }
}
