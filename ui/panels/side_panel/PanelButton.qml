import QtQuick
import Halvo

// A button of the friends side panel: a rounded rectangle with a centred label at its own size.
// The background follows the pointer (idle/hover, faded over 120 ms); the label's colour may
// follow it too. Only the label is exposed to accessibility.
ButtonBase {
    id: button
    property string label
    property color label_color: Theme.white
    property color label_hover_color: label_color
    property int label_size: 11
    property int label_weight: Font.Bold
    property alias label_item: labelText

    fade: 120
    PlainText {
        id: labelText
        objectName: button.objectName ? button.objectName + "_label" : ""
        anchors.centerIn: parent
        text: button.label
        color: button.hovered ? button.label_hover_color : button.label_color
        font.pixelSize: button.label_size
        font.weight: button.label_weight
    }
}
