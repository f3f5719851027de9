import QtQuick
import QtQuick.Layouts
import Halvo

// The submit button of the login window's forms: 42 px high, its colour fixed under the pointer;
// while busy grey with the muted busy label, the arrow cursor and no clicks. `label_name` names
// the label.
ButtonBase {
    id: button
    property bool busy: false
    property color face: "transparent"
    property string text: ""
    property string busy_text: ""
    property string label_name: ""

    Layout.fillWidth: true
    Layout.preferredHeight: 42
    radius: 6
    fade: 120
    idleColor: busy ? Theme.line : face
    hoverColor: idleColor
    pressedColor: hoverColor
    area.enabled: !busy
    area.cursorShape: Qt.ArrowCursor
    PlainText {
        objectName: button.label_name
        anchors.centerIn: parent
        text: button.busy ? button.busy_text : button.text
        color: button.busy ? Theme.muted : Theme.white
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
    }
}
