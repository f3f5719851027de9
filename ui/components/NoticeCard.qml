import QtQuick
import QtQuick.Layouts
import Halvo

// The in-window card of the current notice: icon letter, title, message, detail, the two answer
// buttons when the notice has them, and the remaining-time bar.
Rectangle {
    id: card
    required property var state
    width: 340
    height: column.implicitHeight + 24
    color: Theme.bar
    radius: 8
    border.width: 1
    border.color: Theme.borderStrong

    MouseArea { anchors.fill: parent }

    RowLayout {
        id: column
        x: 12; y: 12
        width: card.width - 24
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 36; Layout.preferredHeight: 36
            Layout.alignment: Qt.AlignTop
            radius: 8
            color: Theme.blueDark
            PlainText {
                objectName: "notice_icon"
                anchors.centerIn: parent
                text: card.state.notice_icon
                font.pixelSize: 16
                font.weight: Font.Black
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainText {
                objectName: "notice_title"
                Layout.fillWidth: true
                text: card.state.notice_title
                color: Theme.blueLight
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "notice_message"
                Layout.fillWidth: true
                text: card.state.notice_message
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            PlainText {
                objectName: "notice_detail"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.state.notice_detail
                color: Theme.idle
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Loader {
                objectName: "notice_actions_slot"
                Layout.fillWidth: true
                active: card.state.notice_has_actions
                visible: active
                Layout.preferredHeight: active ? 26 : 0
                sourceComponent: NoticeButtons {
                    name: "notice"
                    width: parent ? parent.width : 0
                    accept_label: card.state.notice_accept_label
                    decline_label: card.state.notice_decline_label
                    onAccept: card.state.raise_accept_game_invite()
                    onDecline: card.state.raise_dismiss_game_invite()
                }
            }
        }
    }

    Rectangle {
        objectName: "notice_time_bar"
        x: 1; y: card.height - 3
        width: (card.width - 2) * Math.max(0, Math.min(1, card.state.notice_time_left))
        height: 2
        color: Theme.blue
    }
}
