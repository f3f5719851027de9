import QtQuick
import Halvo

// The action bar of an accepted friend: "Entrar" while the friend hosts a world, "Convidar"
// while the user hosts one, then "Perfil", "Conversar", the cross (removes at once) and the two-click
// block button.
Row {
    id: bar
    required property var panel_host
    required property var friend
    readonly property string user_id: friend && friend.user_id ? friend.user_id : ""
    readonly property string status: friend && friend.status ? friend.status : ""
    readonly property bool hosting_world: panel_host ? panel_host.hosting_world : false

    spacing: 6
    HostLoader {
        objectName: "join_friend_slot"
        host: bar
        active: bar.status === Presence.inGame && !!bar.friend && bar.friend.is_hosting === true
        visible: active
        sourceComponent: PanelButton {
            readonly property FriendActions friend_actions: (parent as HostLoader).host as FriendActions
            objectName: "join_friend_button"
            width: 72; height: 28
            radius: 5
            idleColor: Theme.greenDark
            label: "Entrar"
            label_weight: Font.ExtraBold
            onClicked: friend_actions.panel_host.join_friend(friend_actions.user_id, friend_actions.friend.current_game_id || "")
        }
    }
    HostLoader {
        objectName: "invite_friend_slot"
        host: bar
        active: bar.hosting_world && bar.status !== Presence.offline
        visible: active
        sourceComponent: PanelButton {
            readonly property FriendActions friend_actions: (parent as HostLoader).host as FriendActions
            objectName: "invite_friend_button"
            width: 72; height: 28
            radius: 5
            idleColor: Theme.blue
            hoverColor: Theme.blueLight
            label: "Convidar"
            label_weight: Font.ExtraBold
            onClicked: friend_actions.panel_host.invite_friend(friend_actions.user_id, friend_actions.friend.username || "")
        }
    }
    PanelButton {
        objectName: "friend_profile_button"
        width: 60; height: 28
        radius: 5
        idleColor: Theme.hover
        hoverColor: Theme.line
        border.width: 1
        border.color: hovered ? Theme.blue : Theme.borderStrong
        label: "Perfil"
        label_color: Theme.blueLight
        onClicked: if (bar.panel_host) bar.panel_host.open_profile(bar.user_id)
    }
    PanelButton {
        objectName: "friend_chat_button"
        width: 82; height: 28
        radius: 5
        idleColor: Theme.blueDark
        label: "Conversar"
        onClicked: if (bar.panel_host) bar.panel_host.open_chat(bar.user_id)
    }
    CloseButton {
        objectName: "friend_remove_button"
        width: 26; height: 26
        radius: 4
        hoverColor: Theme.redA33
        label_size: 11
        label_hover_color: Theme.red
        label_weight: Font.ExtraBold
        onClicked: if (bar.panel_host) bar.panel_host.remove_friend(bar.user_id)
    }
    PanelBlockButton {
        objectName: "friend_block_button"
        panel_host: bar.panel_host
        user_id: bar.user_id
    }
}
