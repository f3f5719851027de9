import QtQuick
import Halvo

// The 34 px button of the properties forms: outlined (Theme.line, Theme.pressed under the pointer,
// Theme.borderStrong border) or filled (Theme.blueSelection, Theme.blue under the pointer); disabled it is Theme.hover with a
// grey label, the arrow cursor and no clicks. At least 96 wide, else the label + 28. Only the
// label is seen by accessibility.
Rectangle {
    id: button
    property string text: ""
    property bool filled: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: Math.max(96, Math.ceil(label.implicitWidth) + 28)
    implicitHeight: 34
    height: 34
    radius: 6
    border.width: filled ? 0 : 1
    border.color: Theme.borderStrong
    color: !enabled ? Theme.hover
         : filled ? (hovered ? Theme.blue : Theme.blueSelection)
         : (hovered ? Theme.pressed : Theme.line)
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: button.objectName ? button.objectName + "_area" : ""
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }

    PlainText {
        id: label
        objectName: button.objectName ? button.objectName + "_label" : ""
        x: 14
        width: Math.max(0, button.width - 28)
        height: 34
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.text
        color: button.enabled ? Theme.white : Theme.muted
        font.pixelSize: 12
        font.weight: 600
    }
}
