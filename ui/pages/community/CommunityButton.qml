import QtQuick
import Halvo

// A button of the community page: 30 high, radius 6, its label (11 px, 800) centred with 12 px
// on each side. Primary is blue (Theme.blueSelection, Theme.blue under the pointer, border Theme.blue), secondary
// grey (Theme.line, Theme.pressed, border Theme.borderStrong); a disabled primary button is Theme.line with a Theme.muted
// label and ignores the pointer. Only the label is exposed to accessibility. An active button is
// in the Tab chain: with the keyboard's focus a 2 px Theme.blueLight ring shows 1 px outside it, and
// Enter, Return or Space clicks it.
ButtonBase {
    id: button
    property string label
    property bool primary: false
    property bool active: true
    property alias label_item: labelText

    implicitWidth: labelText.implicitWidth + 24
    implicitHeight: 30
    radius: 6
    border.width: 1
    border.color: primary ? Theme.blue : Theme.borderStrong
    idleColor: !active ? Theme.line : primary ? Theme.blueSelection : Theme.line
    hoverColor: primary ? Theme.blue : Theme.pressed
    fade: 120
    area.enabled: active
    area.cursorShape: active ? Qt.PointingHandCursor : Qt.ArrowCursor
    activeFocusOnTab: active
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat) button.clicked()
    }

    Rectangle {
        objectName: button.objectName ? button.objectName + "_focus_ring" : ""
        anchors.fill: parent
        anchors.margins: -3
        radius: button.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.blueLight
        visible: button.activeFocus
    }

    PlainText {
        id: labelText
        objectName: button.objectName ? button.objectName + "_label" : ""
        anchors.centerIn: parent
        text: button.label
        color: button.active ? Theme.white : Theme.muted
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
