import QtQuick
import Halvo

// A text tab of the store: blue while it is the current tab or under the pointer, else grey.
// The host gives the size (its label's natural width by default) and handles `clicked`; the
// label stays centred in the natural width.
StoreTextButton {
    property bool active: false

    part_name: "store_tab"
    implicitWidth: label_width
    implicitHeight: 44
    label_box: implicitWidth
    label_color: active || hovered ? Theme.blueLight : Theme.idle
    label_size: 12
    label_weight: Font.ExtraBold
}
