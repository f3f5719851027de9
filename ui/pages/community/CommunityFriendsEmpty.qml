import QtQuick
import Halvo

// The friends card's line while the player has no friends: "ADICIONAR AMIGOS" opens the
// friends window.
Item {
    id: empty
    signal add_friends()

    implicitWidth: message.implicitWidth + 12 + add.implicitWidth
    implicitHeight: Math.max(30, message.implicitHeight)

    PlainText {
        id: message
        objectName: "community_friends_empty_message"
        width: empty.width - 12 - add.width
        height: empty.height
        verticalAlignment: Text.AlignVCenter
        text: "Você ainda não adicionou amigos."
        color: "#6f6f6f"
        font.pixelSize: 12
    }
    CommunityButton {
        id: add
        objectName: "community_add_friends_button"
        x: empty.width - width
        y: (empty.height - 30) / 2
        width: implicitWidth
        height: 30
        label: "ADICIONAR AMIGOS"
        onClicked: empty.add_friends()
    }
}
