import QtQuick
import Halvo

// The two answer buttons of a notice, side by side at the right edge: decline on the left,
// accept on the right. The popup card and the main window's notice card share them; `name`
// prefixes the object names ("toast" -> "toast_accept", "toast_decline_label"). A button is 75
// (decline) or 85 (accept) wide, wider when its label needs more, so a long label never spills.
Item {
    id: row
    property string name: "notice"
    property string accept_label: "ACEITAR"
    property string decline_label: "RECUSAR"
    signal accept()
    signal decline()

    objectName: name + "_actions"
    height: 26
    readonly property real decline_width: Math.max(75, Math.ceil(decline_text.implicitWidth) + 16)
    readonly property real accept_width: Math.max(85, Math.ceil(accept_text.implicitWidth) + 16)

    ButtonBase {
        objectName: row.name + "_decline"
        x: row.width - row.accept_width - 8 - row.decline_width; y: 0
        width: row.decline_width; height: 26
        radius: 4
        idleColor: Theme.line
        hoverColor: Theme.borderStrong
        fade: 120
        onClicked: row.decline()
        PlainText {
            id: decline_text
            objectName: row.name + "_decline_label"
            anchors.centerIn: parent
            text: row.decline_label
            color: Theme.idle
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }
    ButtonBase {
        objectName: row.name + "_accept"
        x: row.width - row.accept_width; y: 0; width: row.accept_width; height: 26
        radius: 4
        idleColor: Theme.greenDark
        hoverColor: Theme.green
        fade: 120
        onClicked: row.accept()
        PlainText {
            id: accept_text
            objectName: row.name + "_accept_label"
            anchors.centerIn: parent
            text: row.accept_label
            font.pixelSize: 10
            font.weight: Font.ExtraBold
        }
    }
}
