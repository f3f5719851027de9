import QtQuick
import QtQuick.Layouts
import Halvo

// "AMIGOS EM COMUM (n)" on another user's profile: the rows, or the empty text.
Rectangle {
    id: card
    property var state
    readonly property var friends: state ? state.profile_mutual_friends : null
    signal open_profile(string user_id)

    implicitHeight: layout.implicitHeight + 28
    color: "#1b1b1b"
    border.width: 1
    border.color: "#383838"
    radius: 8

    ColumnLayout {
        id: layout
        x: 14; y: 14
        width: card.width - 28
        spacing: 10
        PlainText {
            objectName: "mutual_friends_title"
            text: "AMIGOS EM COMUM (" + (card.state ? card.state.profile_mutual_count : 0) + ")"
            font.pixelSize: 11
            font.weight: Font.ExtraBold
            color: "#60a5fa"
        }
        Loader {
            objectName: "mutual_friends_empty_slot"
            active: !card.friends || card.friends.count === 0
            visible: active
            Layout.fillWidth: true
            sourceComponent: PlainText {
                objectName: "mutual_friends_empty"
                text: "Nenhum amigo em comum."
                font.pixelSize: 11
                color: "#6f6f6f"
            }
        }
        Repeater {
            model: card.friends
            delegate: ProfileFriendRow {
                required property var model
                objectName: "mutual_friend_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                avatar_letter: model.avatar_letter
                display_name: model.display_name
                username: model.username
                status: model.status
                user_id: model.user_id
                onOpen_profile: (id) => card.open_profile(id)
            }
        }
    }
}
