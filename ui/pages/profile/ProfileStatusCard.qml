import QtQuick
import QtQuick.Layouts
import Halvo

// "STATUS ATUAL": the shown presence and the region line.
ProfileCard {
    id: card
    property string status: ""
    property string country: ""
    readonly property color dot_color: Presence.ring(status)
    readonly property color label_color: Presence.statusCardInk(status)
    readonly property string label: Presence.statusCardLabel(status)

    spacing: 8

    PlainText {
        objectName: "profile_status_title"
        text: "STATUS ATUAL"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: Theme.idle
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
    HostLoader {
        objectName: "profile_region_line_slot"
        host: card
        active: card.country !== ""
        visible: active
        Layout.fillWidth: true
        sourceComponent: ProfileRegionLine {
            readonly property ProfileStatusCard profile_status_card: (parent as HostLoader).host as ProfileStatusCard
            objectName: "profile_region_line"
            country: profile_status_card.country
        }
    }
}
