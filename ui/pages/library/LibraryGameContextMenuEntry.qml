import QtQuick
import Halvo

// One entry of the library game context menu: 208 x 28, a 12 px tinted icon at (8, 8) and an
// 11 px label from x 28; the background fades to its hover colour over 120 ms.
Rectangle {
    id: entry
    property string text
    property string icon
    property color icon_color: Theme.idle
    property color text_color: Theme.light
    property int text_weight: 500
    property color hover_color: Theme.line
    property real icon_size: 12
    property real icon_y: 8
    property real text_x: 28
    readonly property alias hovered: area.containsMouse
    signal triggered()

    width: 208
    height: 28
    radius: 4
    color: area.containsMouse ? hover_color : "transparent"
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: entry.objectName ? entry.objectName + "_area" : ""
        onClicked: entry.triggered()
    }
    SvgIcon {
        objectName: entry.objectName ? entry.objectName + "_icon" : ""
        x: 8
        y: entry.icon_y
        width: entry.icon_size
        height: entry.icon_size
        svg: entry.icon
        color: entry.icon_color
    }
    PlainText {
        objectName: entry.objectName ? entry.objectName + "_text" : ""
        x: entry.text_x
        width: 208 - 8 - entry.text_x
        height: 28
        text: entry.text
        font.pixelSize: 11
        font.weight: entry.text_weight
        color: entry.text_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
