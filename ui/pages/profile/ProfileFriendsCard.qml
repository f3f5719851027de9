import QtQuick
import QtQuick.Layouts
import Halvo

// "AMIGOS (n)": "Ver todos" on the own profile, the rows or the empty text.
Rectangle {
    id: card
    property var state
    property bool own: true
    readonly property var friends: state ? state.profile_friends : null
    signal open_profile(string user_id)
    signal open_friends_window()

    implicitHeight: layout.implicitHeight + 28
    color: "#1b1b1b"
    border.width: 1
    border.color: "#262626"
    radius: 8

    ColumnLayout {
        id: layout
        x: 14; y: 14
        width: card.width - 28
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            PlainText {
                objectName: "profile_friends_title"
                Layout.fillWidth: true
                text: "AMIGOS (" + (card.state ? card.state.profile_friends_count : 0) + ")"
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                color: "#a3a3a3"
            }
            Loader {
                objectName: "friends_see_all_slot"
                active: card.own
                visible: active
                sourceComponent: Item {
                    implicitWidth: see_all.implicitWidth
                    implicitHeight: 18
                    PlainText {
                        id: see_all
                        objectName: "friends_see_all"
                        anchors.centerIn: parent
                        text: "Ver todos"
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        color: see_all_area.containsMouse ? "#60a5fa" : "#6f6f6f"
                    }
                    MouseArea {
                        id: see_all_area
                        objectName: "friends_see_all_area"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.open_friends_window()
                    }
                }
            }
        }
        Loader {
            objectName: "profile_friends_empty_slot"
            active: !card.friends || card.friends.count === 0
            visible: active
            Layout.fillWidth: true
            sourceComponent: PlainText {
                objectName: "profile_friends_empty"
                text: "Nenhum amigo adicionado ainda."
                font.pixelSize: 11
                color: "#6f6f6f"
            }
        }
        Repeater {
            model: card.friends
            delegate: ProfileFriendRow {
                required property var model
                objectName: "profile_friend_row"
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
