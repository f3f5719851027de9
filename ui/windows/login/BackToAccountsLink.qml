import QtQuick
import Halvo

// "Voltar às contas salvas" above the sign-in card: back to the saved-account picker.
Item {
    id: row
    signal clicked()
    implicitHeight: 24
    Rectangle {
        objectName: "back_link"
        width: Math.min(row.width, 6 + 11 + 6 + label.implicitWidth + 6)
        height: 24
        radius: 4
        color: area.containsMouse ? Theme.line : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
        MouseArea {
            id: area
            objectName: "back_link_area"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.clicked()
        }
        SvgIcon {
            x: 6; y: 6.5; width: 11; height: 11
            svg: Icons.arrow_left
            color: Theme.blueLight
        }
        PlainText {
            id: label
            objectName: "back_link_text"
            x: 23
            height: 24
            text: "Voltar às contas salvas"
            color: Theme.blueLight
            font.pixelSize: 11
            font.weight: Font.Bold
            verticalAlignment: Text.AlignVCenter
        }
    }
}
