import QtQuick
import Halvo

// A friend on the community page: the letter avatar framed in the presence colour, the name and
// the presence line, and "MENSAGEM". A click on the row opens the friend's profile; the button
// opens the conversation instead.
Rectangle {
    id: row
    required property int index
    required property string avatar_letter
    required property string display_name
    required property string username
    required property string status
    required property string rich_presence
    required property string user_id
    signal open_profile(string user_id)
    signal send_message()

    // The ring colour draws the text too; in a game the rich presence, when any, is the text.
    readonly property color presence_color: Presence.ring(status)
    readonly property string presence_text: status === Presence.inGame && rich_presence !== "" ? rich_presence
        : Presence.profileLabel(status)

    implicitWidth: 10 + 32 + 12 + 12 + message.implicitWidth + 10
    implicitHeight: 48
    radius: 6
    color: touch.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: touch
        objectName: "community_friend_area"
        onClicked: row.open_profile(row.user_id)
    }
    Rectangle {
        id: avatar
        objectName: "community_friend_avatar"
        x: 10
        y: 8
        width: 32
        height: 32
        radius: 6
        color: Theme.line
        border.width: 2
        border.color: row.presence_color
        PlainText {
            objectName: "community_friend_letter"
            anchors.centerIn: parent
            text: row.avatar_letter ? row.avatar_letter : "U"
            color: Theme.white
            font.pixelSize: 14
            font.weight: Font.Black
        }
    }
    Column {
        x: 54
        width: message.x - 12 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PlainText {
            objectName: "community_friend_name"
            width: parent.width
            elide: Text.ElideRight
            text: row.display_name ? row.display_name : row.username
            color: Theme.white
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "community_friend_presence"
            width: parent.width
            elide: Text.ElideRight
            text: row.presence_text
            color: row.presence_color
            font.pixelSize: 11
        }
    }
    CommunityButton {
        id: message
        objectName: "community_friend_message"
        x: row.width - 10 - width
        y: 9
        width: implicitWidth
        height: 30
        label: "MENSAGEM"
        onClicked: row.send_message()
    }
}
