import QtQuick
import Halvo

// The buttons of a received friend request: "Aceitar", "Recusar" (by friendship id) and the
// two-click block button.
Row {
    id: actions
    required property var panel_host
    required property string friendship_id
    required property string user_id

    spacing: 6
    PanelButton {
        objectName: "request_accept"
        width: 72; height: 28
        radius: 5
        idleColor: Theme.greenDark
        label: "Aceitar"
        label_size: 10
        label_weight: Font.ExtraBold
        onClicked: if (actions.panel_host) actions.panel_host.respond_friend_request(actions.friendship_id, "accept")
    }
    PanelButton {
        objectName: "request_decline"
        width: 72; height: 28
        radius: 5
        idleColor: Theme.redDark
        hoverColor: Theme.red
        label: "Recusar"
        label_size: 10
        label_weight: Font.ExtraBold
        onClicked: if (actions.panel_host) actions.panel_host.respond_friend_request(actions.friendship_id, "decline")
    }
    PanelBlockButton {
        objectName: "request_block"
        panel_host: actions.panel_host
        user_id: actions.user_id
    }
}
