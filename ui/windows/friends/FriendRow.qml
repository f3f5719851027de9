import QtQuick
import Halvo

// One friend of the friends window: avatar with presence ring, name, presence line, and the
// join / invite buttons, unread badge, profile and chat buttons. A click on the row opens the
// chat.
Rectangle {
    id: row
    required property string avatar_letter
    required property string display_name
    required property string username
    required property string status
    required property string rich_presence
    required property string current_game_id
    required property string current_game_title
    required property string user_id
    required property int unread_count
    required property bool is_hosting
    // The user's own launcher hosts a world friends can join.
    property bool hosting_world: false
    signal open_chat(string user_id)
    signal view_profile(string user_id)
    signal join_friend(string user_id, string game_id)
    signal invite_friend(string user_id, string user_name)

    readonly property color presence_color: Presence.ring(status)
    readonly property string status_text: rich_presence !== "" ? rich_presence
        : Presence.friendsWindowRowLabel(status, current_game_title)
    readonly property color status_color: Presence.ink(status)

    implicitHeight: 52
    radius: 6
    color: area.containsMouse ? Theme.hover : Theme.bar
    Behavior on color { ColorAnimation { duration: Theme.barFade; easing.type: Easing.Linear } }
    border.width: 1
    border.color: area.containsMouse ? Theme.borderStrong : Theme.border

    PointerArea {
        id: area
        objectName: "friend_row_area"
        onClicked: row.open_chat(row.user_id)
    }

    Row {
        x: 10
        height: parent.height
        spacing: 10
        Rectangle {
            objectName: "friend_avatar"
            y: 9; width: 34; height: 34
            radius: 6
            color: Theme.line
            border.width: 2
            border.color: row.presence_color
            PlainText {
                anchors.centerIn: parent
                text: row.avatar_letter !== "" ? row.avatar_letter : "U"
                font.pixelSize: 14
                font.weight: 800
            }
            Rectangle {
                objectName: "friend_presence_dot"
                x: 25; y: 25; width: 9; height: 9
                radius: 4
                color: row.presence_color
                border.width: 1
                border.color: Theme.border
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - 20 - 44 - buttons.width - 8)
            spacing: 2
            clip: true
            // Both lines end in "…" where they do not fit beside the buttons.
            PlainText {
                objectName: "friend_name"
                width: parent.width
                elide: Text.ElideRight
                text: row.display_name !== "" ? row.display_name : row.username
                font.pixelSize: 13
                font.weight: 700
                color: row.status === Presence.offline ? Theme.idle : Theme.white
            }
            PlainText {
                objectName: "friend_status"
                width: parent.width
                elide: Text.ElideRight
                text: row.status_text
                font.pixelSize: 10
                color: row.status_color
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        height: parent.height
        spacing: 8
        HostLoader {
            objectName: "friend_join_loader"
            host: row
            active: row.status === Presence.inGame && row.is_hosting
            visible: active
            y: 14
            sourceComponent: ButtonBase {
                readonly property FriendRow friend_row: (parent as HostLoader).host as FriendRow
                objectName: "friend_join_button"
                width: 56; height: 24; radius: 4
                idleColor: Theme.greenDark
                fade: Theme.barFade
                onClicked: friend_row.join_friend(friend_row.user_id, friend_row.current_game_id)
                PlainText { anchors.centerIn: parent; text: "Entrar"; font.pixelSize: 10; font.weight: 800 }
            }
        }
        HostLoader {
            objectName: "friend_invite_loader"
            host: row
            active: row.hosting_world && row.status !== Presence.offline
            visible: active
            y: 14
            sourceComponent: ButtonBase {
                readonly property FriendRow friend_row: (parent as HostLoader).host as FriendRow
                objectName: "friend_invite_button"
                width: 56; height: 24; radius: 4
                idleColor: Theme.blue
                hoverColor: Theme.blueLight
                fade: Theme.barFade
                onClicked: friend_row.invite_friend(friend_row.user_id, friend_row.username)
                PlainText { anchors.centerIn: parent; text: "Convidar"; font.pixelSize: 10; font.weight: 800 }
            }
        }
        HostLoader {
            objectName: "friend_unread_loader"
            host: row
            active: row.unread_count > 0
            visible: active
            y: 16
            sourceComponent: Rectangle {
                id: friend_unread_badge
                readonly property FriendRow friend_row: (parent as HostLoader).host as FriendRow
                objectName: "friend_unread_badge"
                width: 20; height: 20; radius: 10
                color: Theme.blueDark
                PlainText {
                    anchors.centerIn: parent
                    text: String(friend_unread_badge.friend_row.unread_count)
                    font.pixelSize: 10
                    font.weight: 800
                }
            }
        }
        ButtonBase {
            id: profile
            objectName: "friend_profile_button"
            y: 12; width: 28; height: 28; radius: 4
            hoverColor: Theme.alpha(Theme.blue, 0.2)
            fade: Theme.barFade
            onClicked: row.view_profile(row.user_id)
            SvgIcon {
                x: 7; y: 7; width: 14; height: 14
                svg: Icons.user
                color: profile.hovered ? Theme.blueLight : Theme.muted
            }
        }
        ButtonBase {
            id: chat
            objectName: "friend_chat_button"
            y: 12; width: 28; height: 28; radius: 4
            hoverColor: Theme.alpha(Theme.blueDark, 0.2)
            fade: Theme.barFade
            onClicked: row.open_chat(row.user_id)
            SvgIcon {
                x: 7; y: 7; width: 14; height: 14
                svg: Icons.svg('<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z"/>')
                color: chat.hovered ? Theme.blueLight : Theme.muted
            }
        }
    }
}
