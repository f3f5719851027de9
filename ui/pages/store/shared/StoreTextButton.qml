import QtQuick
import Halvo

// A store button that is its one-line label over a pointer area: the label centred in
// `label_box` wide (the whole width unless the button sets its own) and in the height.
// The parts are named `part_name` + "_area" and "_text"; `clicked` on a click.
Rectangle {
    id: button
    property string label: ""
    property string part_name
    property real label_box: width
    property color label_color: Theme.light
    property int label_size: 11
    property int label_weight: Font.Normal
    readonly property bool hovered: area.containsMouse
    readonly property real label_width: text.implicitWidth
    signal clicked()

    color: "transparent"

    PointerArea {
        id: area
        objectName: button.part_name + "_area"
        onClicked: button.clicked()
    }

    PlainText {
        id: text
        objectName: button.part_name + "_text"
        x: (button.label_box - width) / 2
        y: (button.height - height) / 2
        text: button.label
        color: button.label_color
        font.pixelSize: button.label_size
        font.weight: button.label_weight
        maximumLineCount: 1
    }
}
