import QtQuick
import Halvo

// The cross button that closes a panel, a dialog or removes an entry: a rounded face with a
// centred "✕" whose colour may follow the pointer. The face follows ButtonBase's idle, hover and
// pressed colours. Unless set, it is the side panel's: 28 x 28, radius 6, transparent and Theme.line
// under the pointer (faded over 120 ms), a 14 px bold grey cross that turns white.
ButtonBase {
    id: button
    property color label_color: Theme.muted
    property color label_hover_color: Theme.white
    property int label_size: 14
    property int label_weight: Font.Bold
    property alias label_item: glyph

    implicitWidth: 28
    implicitHeight: 28
    radius: 6
    fade: 120
    hoverColor: Theme.line
    PlainText {
        id: glyph
        objectName: button.objectName ? button.objectName + "_label" : ""
        anchors.centerIn: parent
        text: "✕"
        color: button.hovered ? button.label_hover_color : button.label_color
        font.pixelSize: button.label_size
        font.weight: button.label_weight
    }
}
