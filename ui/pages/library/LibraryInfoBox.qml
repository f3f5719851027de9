import QtQuick
import QtQuick.Layouts
import Halvo

// One of the three boxes of the "INSTALAÇÃO" card: a grey label over a coloured value, centred
// as a pair in the 56 px box.
Rectangle {
    id: box
    property string label: ""
    property string value: ""
    property color value_color: "#D9D9D9"

    implicitHeight: 56
    implicitWidth: Math.max(label_text.implicitWidth, value_text.implicitWidth) + 16
    Layout.minimumHeight: 56
    Layout.maximumHeight: 56
    color: "#1B1B1B"
    radius: 6
    border.width: 1
    border.color: "#262626"

    Column {
        x: 8
        width: box.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        PlainText {
            id: label_text
            objectName: "library_info_box_label"
            width: parent.width
            text: box.label
            color: "#6F6F6F"
            font.pixelSize: 11
            font.weight: 400
            elide: Text.ElideRight
        }
        PlainText {
            id: value_text
            objectName: "library_info_box_value"
            width: parent.width
            text: box.value
            color: box.value_color
            font.pixelSize: 12
            font.weight: 700
            elide: Text.ElideRight
        }
    }
}
