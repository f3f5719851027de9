import QtQuick
import Halvo

// The 392 x 48 submit button of the account dialog's forms: disabled and grey while busy.
ButtonBase {
    id: button
    property bool busy: false
    property string label: ""
    property string busy_label: ""
    property color base: "#2563EB"
    property color hover: base
    implicitHeight: 48
    radius: 6
    fade: 150
    idleColor: busy ? Theme.line : base
    hoverColor: busy ? Theme.line : hover
    pressedColor: hoverColor
    area.enabled: !busy
    area.cursorShape: busy ? Qt.ArrowCursor : Qt.PointingHandCursor
    PlainText {
        objectName: "submit_label"
        anchors.centerIn: parent
        text: button.busy ? button.busy_label : button.label
        color: button.busy ? Theme.muted : Theme.white
        font.pixelSize: 15
        font.weight: Font.Bold
    }
}
