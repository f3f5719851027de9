import QtQuick
import Halvo

// The sidebar's notice while the account owns no game: "Nenhum jogo na conta" and the blue
// "IR PARA LOJA" button, which asks for the store page.
Item {
    id: notice
    signal navigate(int page)

    width: 208
    implicitHeight: 16 + message.implicitHeight + 8 + 32
    height: implicitHeight

    PlainText {
        id: message
        objectName: "library_no_games_message"
        y: 16
        width: 208
        text: "Nenhum jogo na conta"
        font.pixelSize: 11
        color: "#6f6f6f"
        horizontalAlignment: Text.AlignHCenter
    }

    Rectangle {
        id: button
        objectName: "library_no_games_button"
        y: message.y + message.height + 8
        width: 208
        height: 32
        radius: 4
        color: area.containsMouse ? "#3b82f6" : "#2563eb"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        PointerArea {
            id: area
            objectName: "library_no_games_button_area"
            onClicked: notice.navigate(0)
        }
        // Label and cart form one group, 6 px apart, centred in the button.
        readonly property real group_x: (208 - (label.implicitWidth + 6 + 11)) / 2
        PlainText {
            id: label
            objectName: "library_no_games_button_label"
            x: button.group_x
            height: 32
            width: implicitWidth
            text: "IR PARA LOJA"
            font.pixelSize: 10
            font.weight: 800
            color: "#ffffff"
            verticalAlignment: Text.AlignVCenter
        }
        SvgIcon {
            objectName: "library_no_games_button_icon"
            x: label.x + label.width + 6
            y: 10.5
            width: 11
            height: 11
            svg: Icons.cart
            color: "#ffffff"
        }
    }
}
