import QtQuick
import Halvo

// A store filter chip: its label with 10 px free on either side, 24 high; blue while selected.
StoreTextButton {
    property bool selected: false

    part_name: "store_filter_chip"
    implicitWidth: label_width + 20
    implicitHeight: 24
    radius: 12
    border.width: 1
    color: selected ? Theme.blueA26 : Theme.pressed
    border.color: selected ? Theme.blue : hovered ? Theme.muted : "transparent"
}
