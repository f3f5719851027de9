import QtQuick
import Halvo

// The in-window card of the current notice: icon letter, title, message, detail, the two answer
// buttons when the notice has them, and the remaining-time bar.
Rectangle {
    id: card
    required property MainWindowState state
    width: 340
    height: column.implicitHeight + 24
    color: Theme.bar
    radius: 8
    border.width: 1
    border.color: Theme.borderStrong

    MouseArea { anchors.fill: parent }

    // The icon box and the text column side by side; the texts wrap at the column's width, so
    // the card grows with them and nothing is drawn over anything else.
    Item {
        id: column
        x: 12; y: 12
        width: card.width - 24
        readonly property real implicitHeight: Math.max(36, texts.height)
        Rectangle {
            width: 36; height: 36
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
        Column {
            id: texts
            x: 48
            width: Math.max(0, column.width - 48)
            spacing: 4
            PlainText {
                objectName: "notice_title"
                width: texts.width
                text: card.state.notice_title
                color: Theme.blueLight
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "notice_message"
                width: texts.width
                text: card.state.notice_message
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            PlainText {
                objectName: "notice_detail"
                width: texts.width
                visible: text !== ""
                text: card.state.notice_detail
                color: Theme.idle
                font.pixelSize: 11
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            HostLoader {
                objectName: "notice_actions_slot"
                host: card
                width: texts.width
                active: card.state.notice_has_actions
                visible: active
                height: active ? 26 : 0
                sourceComponent: NoticeButtons {
                    readonly property NoticeCard notice_card: (parent as HostLoader).host as NoticeCard
                    readonly property MainWindowState window_state: notice_card.state
                    name: "notice"
                    width: parent ? parent.width : 0
                    accept_label: window_state.notice_accept_label
                    decline_label: window_state.notice_decline_label
                    onAccept: window_state.raise_accept_game_invite()
                    onDecline: window_state.raise_dismiss_game_invite()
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
