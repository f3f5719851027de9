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
    readonly property color ring: status === "in_game" ? "#22c55e" : status === "online" ? "#3b82f6" : status === "away" ? "#f59e0b" : "#383838"
    readonly property color text_color: status === "in_game" ? "#22c55e" : status === "online" ? "#60a5fa" : status === "away" ? "#f59e0b" : "#6f6f6f"
    readonly property string presence: status === "in_game" ? "Em jogo" : status === "online" ? "Online" : status === "away" ? "Ausente" : "Offline"

    implicitHeight: 38
    Layout.fillWidth: true
    Layout.preferredHeight: 38
    radius: 5
    border.width: 1
    border.color: "#262626"
    idleColor: "#1b1b1b"
    hoverColor: "#222222"
    fade: 120
    onClicked: open_profile(user_id)

    Rectangle {
        objectName: "profile_friend_initial_box"
        x: 8; y: 7; width: 24; height: 24
        color: "#222222"
        border.width: 1
        border.color: row.ring
        radius: 4
        PlainText {
            objectName: "profile_friend_initial"
            anchors.centerIn: parent
            text: row.avatar_letter !== "" ? row.avatar_letter : "U"
            font.pixelSize: 10
            font.weight: Font.ExtraBold
            color: "#ffffff"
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
            color: "#ffffff"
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
