import QtQuick
import Halvo

// One relation in the friends side panel: the letter avatar framed by presence, the name with
// the account tag and the unread badge, the status line, and the actions of the relation
// (request buttons for a received request, the action bar for a friend, nothing for a sent
// request). A click on a friend's row opens the conversation; received requests are taller with
// an amber border. The relation's fields are the friends model's roles of the same names.
Rectangle {
    id: row
    required property var panel_host
    required property int row_index
    required property string avatar_letter
    required property string current_game_id
    required property string current_game_title
    required property string display_name
    required property string friendship_id
    required property string friendship_status
    required property string rich_presence
    required property string status
    required property string user_id
    required property string username
    required property int account_id
    required property int unread_count
    required property bool is_hosting

    readonly property string relation: friendship_status
    readonly property bool incoming: relation === "pending_incoming"
    readonly property string status_line: incoming ? "Pedido de amizade recebido"
        : relation === "pending_outgoing" ? "Pedido enviado • Aguardando resposta"
        : rich_presence !== "" ? rich_presence
        : Presence.sidePanelRowLabel(status, current_game_title)
    readonly property color status_color: incoming ? Theme.amber : Presence.ink(status)
    readonly property color ring_color: Presence.ring(status)

    implicitHeight: incoming ? 64 : 52
    radius: 8
    color: touch.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    border.width: 1
    border.color: incoming ? Theme.amberA45 : touch.containsMouse ? Theme.borderStrong : Theme.border

    MouseArea {
        id: touch
        objectName: "friend_row_area"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (row.relation === "accepted" && row.panel_host) row.panel_host.open_chat(row.user_id)
    }

    Rectangle {
        id: avatar
        objectName: "friend_row_avatar"
        x: 12
        y: (row.height - 36) / 2
        width: 36
        height: 36
        radius: 6
        color: Theme.line
        border.width: 2
        border.color: row.ring_color
        PlainText {
            objectName: "friend_row_letter"
            anchors.centerIn: parent
            text: row.avatar_letter
            color: Theme.white
            font.pixelSize: 14
            font.weight: Font.Black
        }
    }

    Column {
        id: nameColumn
        x: 12 + 36 + 10
        width: Math.max(0, actions.x - 12 - x)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            id: nameLine
            spacing: 6
            height: Math.max(nameText.implicitHeight, 18)
            PlainText {
                id: nameText
                objectName: "friend_row_name"
                height: nameLine.height
                verticalAlignment: Text.AlignVCenter
                text: row.display_name !== "" ? row.display_name : row.username
                color: Theme.white
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
            HostLoader {
                objectName: "friend_row_tag_slot"
                host: row
                active: row.account_id > 0
                visible: active
                height: nameLine.height
                sourceComponent: PlainText {
                    readonly property FriendListRow friend_row: (parent as HostLoader).host as FriendListRow
                    objectName: "friend_row_tag"
                    height: nameLine.height
                    verticalAlignment: Text.AlignVCenter
                    text: friend_row ? "#" + friend_row.account_id : ""
                    color: Theme.blueLight
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
            }
            HostLoader {
                objectName: "friend_row_unread_slot"
                host: row
                active: row.unread_count > 0
                visible: active
                y: (nameLine.height - 18) / 2
                sourceComponent: Rectangle {
                    id: friend_row_unread
                    readonly property FriendListRow friend_row: (parent as HostLoader).host as FriendListRow
                    objectName: "friend_row_unread"
                    width: unread.implicitWidth + 12
                    height: 18
                    radius: 9
                    color: Theme.red
                    PlainText {
                        id: unread
                        objectName: "friend_row_unread_text"
                        x: 6
                        height: 18
                        verticalAlignment: Text.AlignVCenter
                        text: friend_row_unread.friend_row ? friend_row_unread.friend_row.unread_count + " nova(s)" : ""
                        color: Theme.white
                        font.pixelSize: 9
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
        PlainText {
            objectName: "friend_row_status"
            text: row.status_line
            color: row.status_color
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }

    // The actions stand at the row's right end, as high as the row, their buttons along its top.
    Item {
        id: actions
        objectName: "friend_row_actions"
        x: row.width - 12 - width
        width: requestSlot.active ? requestSlot.width : friendSlot.active ? friendSlot.width : 0
        height: row.height
        HostLoader {
            id: requestSlot
            objectName: "friend_request_actions_slot"
            host: row
            active: row.incoming
            visible: active
            height: row.height
            sourceComponent: FriendRequestActions {
                readonly property FriendListRow friend_row: (parent as HostLoader).host as FriendListRow
                objectName: "friend_request_actions"
                // The row goes before its slots when the list is torn down.
                panel_host: friend_row ? friend_row.panel_host : null
                friendship_id: friend_row ? friend_row.friendship_id : ""
                user_id: friend_row ? friend_row.user_id : ""
            }
        }
        HostLoader {
            id: friendSlot
            objectName: "friend_actions_slot"
            host: row
            active: row.relation === "accepted"
            visible: active
            height: row.height
            sourceComponent: FriendActions {
                readonly property FriendListRow friend_row: (parent as HostLoader).host as FriendListRow
                objectName: "friend_actions"
                panel_host: friend_row ? friend_row.panel_host : null
                // The fields the action bar reads, from the row's roles.
                friend: friend_row ? ({ user_id: friend_row.user_id, status: friend_row.status, is_hosting: friend_row.is_hosting,
                                        current_game_id: friend_row.current_game_id, username: friend_row.username }) : null
            }
        }
    }
}
