import QtQuick
import Halvo

// One check box row of the setup wizard's options page: the box, the label and an optional
// description; a click anywhere on the row asks to toggle it.
Rectangle {
    id: option
    property string label
    property string description
    property bool checked
    signal toggled()
    implicitHeight: description === "" ? 32 : 44
    radius: 6
    color: option_area.containsMouse ? Theme.line : "transparent"
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    Rectangle {
        objectName: option.objectName + "_box"
        x: 8; anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20; radius: 4
        color: option.checked ? Theme.blue : Theme.bar
        border.color: option.checked ? Theme.blueLight : Theme.borderStrong
        border.width: 1
        SvgIcon {
            objectName: option.objectName + "_mark"
            visible: option.checked
            x: 4; y: 4; width: 12; height: 12
            svg: Icons.check
        }
    }
    Column {
        x: 40; anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 48
        spacing: 2
        PlainText {
            objectName: option.objectName + "_label"
            text: option.label; font.pixelSize: 13; font.weight: 600
            width: parent.width; elide: Text.ElideRight
        }
        PlainText {
            objectName: option.objectName + "_description"
            visible: option.description !== ""
            text: option.description; color: Theme.muted; font.pixelSize: 11
            width: parent.width; elide: Text.ElideRight
        }
    }
    PointerArea {
        id: option_area
        objectName: option.objectName + "_area"
        onClicked: option.toggled()
    }
}
