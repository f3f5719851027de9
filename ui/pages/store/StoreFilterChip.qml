import QtQuick
import Halvo

// A store filter chip: its label with 10 px free on either side, 24 high; blue while selected.
Rectangle {
    id: chip
    property string label: ""
    property bool selected: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: text.implicitWidth + 20
    implicitHeight: 24
    radius: 12
    border.width: 1
    color: selected ? Theme.blueA26 : Theme.pressed
    border.color: selected ? Theme.blue : area.containsMouse ? Theme.muted : "transparent"

    PointerArea {
        id: area
        objectName: "store_filter_chip_area"
        onClicked: chip.clicked()
    }

    PlainText {
        id: text
        objectName: "store_filter_chip_text"
        x: (chip.width - width) / 2
        y: (chip.height - height) / 2
        text: chip.label
        color: Theme.light
        font.pixelSize: 11
        maximumLineCount: 1
    }
}
