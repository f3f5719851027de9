import QtQuick
import Halvo

// The cross button that closes a panel, a dialog or removes an entry: a rounded face with a
// centred "✕" whose colour may follow the pointer. The face follows ButtonBase's idle, hover and
// pressed colours; 28 x 28 unless sized.
ButtonBase {
    id: button
    property color label_color: "#6f6f6f"
    property color label_hover_color: label_color
    property int label_size: 11
    property int label_weight: Font.Normal
    property alias label_item: glyph

    implicitWidth: 28
    implicitHeight: 28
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
