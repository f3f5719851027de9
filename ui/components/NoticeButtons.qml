import QtQuick
import Halvo

// The two answer buttons of a notice, side by side at the right edge: decline on the left,
// accept on the right. The popup card and the main window's notice card share them; `name`
// prefixes the object names ("toast" -> "toast_accept", "toast_decline_label").
Item {
    id: row
    property string name: "notice"
    property string accept_label: "ACEITAR"
    property string decline_label: "RECUSAR"
    signal accept()
    signal decline()

    objectName: name + "_actions"
    height: 26

    ButtonBase {
        objectName: row.name + "_decline"
        x: row.width - 85 - 8 - 75; y: 0; width: 75; height: 26
        radius: 4
        idleColor: "#222222"
        hoverColor: "#383838"
        fade: 120
        onClicked: row.decline()
        PlainText {
            objectName: row.name + "_decline_label"
            anchors.centerIn: parent
            text: row.decline_label
            color: "#a3a3a3"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }
    ButtonBase {
        objectName: row.name + "_accept"
        x: row.width - 85; y: 0; width: 85; height: 26
        radius: 4
        idleColor: "#16a34a"
        hoverColor: "#22c55e"
        fade: 120
        onClicked: row.accept()
        PlainText {
            objectName: row.name + "_accept_label"
            anchors.centerIn: parent
            text: row.accept_label
            font.pixelSize: 10
            font.weight: Font.ExtraBold
        }
    }
}
