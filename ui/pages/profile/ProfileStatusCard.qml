import QtQuick
import QtQuick.Layouts
import Halvo

// "STATUS ATUAL": the shown presence and the region line.
ProfileCard {
    id: card
    property string status: ""
    property string country: ""
    readonly property color dot_color: status === "in_game" ? "#22c55e" : status === "online" ? "#3b82f6" : status === "away" ? "#f59e0b" : "#383838"
    readonly property color label_color: status === "in_game" ? "#22c55e" : status === "online" ? "#60a5fa" : status === "away" ? "#f59e0b" : "#a3a3a3"
    readonly property string label: status === "in_game" ? "Em jogo agora" : status === "online" ? "Online no HalvoLauncher" : status === "away" ? "Ausente" : "Offline"

    spacing: 8

    PlainText {
        objectName: "profile_status_title"
        text: "STATUS ATUAL"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: "#a3a3a3"
    }
    RowLayout {
        objectName: "profile_status_presence_row"
        spacing: 8
        Rectangle {
            objectName: "profile_status_dot"
            Layout.preferredWidth: 10; Layout.preferredHeight: 10
            radius: 5
            color: card.dot_color
        }
        PlainText {
            objectName: "profile_status_label"
            text: card.label
            font.pixelSize: 12
            font.weight: Font.Bold
            color: card.label_color
        }
    }
    Loader {
        objectName: "profile_region_line_slot"
        active: card.country !== ""
        visible: active
        Layout.fillWidth: true
        sourceComponent: ProfileRegionLine { objectName: "profile_region_line"; country: card.country }
    }
}
