import QtQuick
import Halvo

// The library's blue button to the store: the label and the cart, `gap` px apart, centred
// together in the face; the face lightens under the pointer (120 ms). `name` names the parts
// (`<name>_area`, `<name>_label`, `<name>_icon`).
Rectangle {
    id: button
    property string name: ""
    property string text: ""
    property real text_size: 12
    property real gap: 8
    property real icon_size: 14
    property real icon_y: 0
    signal clicked()

    objectName: name
    color: area.containsMouse ? Theme.blue : Theme.blueSelection
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: button.name + "_area"
        onClicked: button.clicked()
    }
    // Label and cart form one group, centred in the button.
    readonly property real group_x: (width - (label.implicitWidth + gap + icon_size)) / 2
    PlainText {
        id: label
        objectName: button.name + "_label"
        x: button.group_x
        width: implicitWidth
        height: button.height
        text: button.text
        font.pixelSize: button.text_size
        font.weight: 800
        color: Theme.white
        verticalAlignment: Text.AlignVCenter
    }
    SvgIcon {
        objectName: button.name + "_icon"
        x: label.x + label.width + button.gap
        y: button.icon_y
        width: button.icon_size
        height: button.icon_size
        svg: Icons.cart
        color: Theme.white
    }
}
