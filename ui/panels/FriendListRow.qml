import QtQuick
import Halvo

// One relation in the friends side panel: the letter avatar framed by presence, the name with
// the account tag and the unread badge, the status line, and the actions of the relation
// (request buttons for a received request, the action bar for a friend, nothing for a sent
// request). A click on a friend's row opens the conversation; received requests are taller with
// an amber border.
Rectangle {
    id: row
    required property var overlay
    required property var friend
    required property int row_index

    function field(name) { return friend && friend[name] !== undefined && friend[name] !== null ? friend[name] : "" }
    readonly property string relation: field("friendship_status")
    readonly property string status: field("status")
    readonly property string rich_presence: field("rich_presence")
    readonly property bool incoming: relation === "pending_incoming"
    readonly property string status_line: incoming ? "Pedido de amizade recebido"
        : relation === "pending_outgoing" ? "Pedido enviado • Aguardando resposta"
        : rich_presence !== "" ? rich_presence
        : Presence.sidePanelRowLabel(status, field("current_game_title"))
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
        onClicked: if (row.relation === "accepted" && row.overlay) row.overlay.open_chat(row.field("user_id"))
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
            text: row.field("avatar_letter")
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
                text: row.field("display_name") !== "" ? row.field("display_name") : row.field("username")
                color: Theme.white
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
            Loader {
                objectName: "friend_row_tag_slot"
                active: row.field("account_id") > 0
                visible: active
                height: nameLine.height
                sourceComponent: PlainText {
                    objectName: "friend_row_tag"
                    height: nameLine.height
                    verticalAlignment: Text.AlignVCenter
                    text: "#" + row.field("account_id")
                    color: Theme.blueLight
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
            }
            Loader {
                objectName: "friend_row_unread_slot"
                active: row.field("unread_count") > 0
                visible: active
                y: (nameLine.height - 18) / 2
                sourceComponent: Rectangle {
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
                        text: row.field("unread_count") + " nova(s)"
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
        Loader {
            id: requestSlot
            objectName: "friend_request_actions_slot"
            active: row.incoming
            visible: active
            height: row.height
            sourceComponent: FriendRequestActions {
                objectName: "friend_request_actions"
                overlay: row.overlay
                friendship_id: row.field("friendship_id")
                user_id: row.field("user_id")
            }
        }
        Loader {
            id: friendSlot
            objectName: "friend_actions_slot"
            active: row.relation === "accepted"
            visible: active
            height: row.height
            sourceComponent: FriendActions {
                objectName: "friend_actions"
                overlay: row.overlay
                friend: row.friend
            }
        }
    }
}
