import QtQuick
import QtQuick.Layouts
import Halvo

// One friend on the profile: the initial with a presence border, the name and the presence
// text; a click opens that user's profile.
ButtonBase {
    id: row
    required property string avatar_letter
    required property string display_name
    required property string username
    required property string status
    required property string user_id
    signal open_profile(string user_id)

    // In game, online and away each have their colour and text; any other key shows as offline.
    readonly property color ring: Presence.ring(status)
    readonly property color text_color: Presence.ink(status)
    readonly property string presence: Presence.friendLabel(status)

    implicitHeight: 38
    Layout.fillWidth: true
    Layout.preferredHeight: 38
    radius: 5
    border.width: 1
    border.color: Theme.border
    idleColor: Theme.hover
    hoverColor: Theme.line
    fade: 120
    onClicked: open_profile(user_id)

    Rectangle {
        objectName: "profile_friend_initial_box"
        x: 8; y: 7; width: 24; height: 24
        color: Theme.line
        border.width: 1
        border.color: row.ring
        radius: 4
        PlainText {
            objectName: "profile_friend_initial"
            anchors.centerIn: parent
            text: row.avatar_letter !== "" ? row.avatar_letter : "U"
            font.pixelSize: 10
            font.weight: Font.ExtraBold
            color: Theme.white
        }
    }
    ColumnLayout {
        x: 40
        width: row.width - 48
        height: 38
        spacing: 1
        Item { Layout.fillHeight: true }
        PlainText {
            objectName: "profile_friend_name"
            text: row.display_name !== "" ? row.display_name : row.username
            font.pixelSize: 11
            font.weight: Font.Bold
            color: Theme.white
        }
        PlainText {
            objectName: "profile_friend_presence"
            text: row.presence
            font.pixelSize: 9
            color: row.text_color
        }
        Item { Layout.fillHeight: true }
    }
}
