import QtQuick
import QtQuick.Layouts
import Halvo

// The notice card of the popup: a dark rounded card with a round badge (letter or glyph), the
// title, a close button, the message, an optional grey detail line, an optional row of two
// buttons, and a countdown bar along the bottom edge. The kind is a NoticeKind value: Invite gives
// the blue accent, Error (a failure) the red one, every other kind (or a number that names none)
// the green one. Texts are plain text.
Rectangle {
    id: card
    property int kind: NoticeKind.Invite
    property string title: "NOTIFICAÇÃO"
    property string message: ""
    property string detail: ""
    property string icon: "H"
    property bool has_actions: true
    property string accept_label: "ACEITAR"
    property string decline_label: "RECUSAR"
    property real countdown: 1.0
    signal accept()
    signal decline()
    signal close()

    readonly property bool invite: kind === NoticeKind.Invite
    readonly property bool failure: kind === NoticeKind.Error
    readonly property color accent: invite ? Theme.blue : failure ? Theme.red : Theme.green
    readonly property color badge_color: invite ? Theme.blueDark : failure ? Theme.redDark : Theme.greenDark
    readonly property color title_color: invite ? Theme.blueLight : failure ? Theme.redLight : Theme.green
    // The width of the card's column, which the detail and the buttons fill.
    readonly property real content_width: content.width

    width: 324
    height: 134
    // Content with its 12 px paddings plus the 3 px countdown track: the least height that shows everything.
    implicitWidth: 324
    implicitHeight: 12 + content.implicitHeight + 12 + 3
    color: Theme.alpha(Theme.bar, 0.96)
    radius: 8
    border.width: 1
    border.color: accent

    ColumnLayout {
        id: content
        objectName: "toast_content"
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        // Header: badge and title at the left, close button at the right edge.
        Item {
            objectName: "toast_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Layout.minimumWidth: 24 + 8 + 20

            Rectangle {
                objectName: "toast_badge"
                x: 0; y: 0; width: 24; height: 24
                radius: 12
                color: card.badge_color
                PlainText {
                    objectName: "toast_icon"
                    x: (24 - width) / 2
                    y: (24 - height) / 2
                    text: card.icon
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                }
            }
            PlainText {
                id: title_text
                objectName: "toast_title"
                x: 32; y: 0
                width: Math.max(0, parent.width - 32 - 20)
                height: 24
                text: card.title
                color: card.title_color
                font.pixelSize: 11
                font.weight: Font.Bold
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            ButtonBase {
                id: close_button
                objectName: "toast_close"
                x: parent.width - 20; y: 0; width: 20; height: 20
                radius: 4
                idleColor: "transparent"
                hoverColor: Theme.pressed
                fade: 120
                onClicked: card.close()
                SvgIcon {
                    objectName: "toast_close_icon"
                    x: 5; y: 5; width: 10; height: 10
                    svg: Icons.close
                    color: close_button.hovered ? Theme.white : Theme.idle
                }
            }
        }

        PlainText {
            objectName: "toast_message"
            Layout.fillWidth: true
            text: card.message
            font.pixelSize: 12
            font.weight: Font.Bold
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }

        HostLoader {
            objectName: "toast_detail_slot"
            host: card
            Layout.fillWidth: true
            active: card.detail !== ""
            visible: active
            Layout.preferredHeight: active && item ? (item as Item).implicitHeight : 0
            sourceComponent: PlainText {
                readonly property ToastCard toast_card: (parent as HostLoader).host as ToastCard
                objectName: "toast_detail"
                width: toast_card.content_width
                text: toast_card.detail
                color: Theme.idle
                font.pixelSize: 10
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        HostLoader {
            objectName: "toast_actions_slot"
            host: card
            Layout.fillWidth: true
            Layout.preferredHeight: active ? 26 : 0
            active: card.has_actions
            visible: active
            sourceComponent: NoticeButtons {
                readonly property ToastCard toast_card: (parent as HostLoader).host as ToastCard
                name: "toast"
                width: toast_card.content_width
                accept_label: toast_card.accept_label
                decline_label: toast_card.decline_label
                onAccept: toast_card.accept()
                onDecline: toast_card.decline()
            }
        }
    }

    // Countdown track on the bottom edge and its fill, as wide as the remaining share. Both are
    // cut from a rounded shape taller than themselves so that they follow the card's corners.
    Item {
        objectName: "toast_track"
        x: 0; y: card.height - 3; width: card.width; height: 3
        clip: true
        Rectangle {
            y: 3 - height; width: parent.width; height: 16
            radius: 8
            color: Theme.line
        }
        Item {
            objectName: "toast_bar"
            x: 0; y: 0; height: 3
            width: card.width * Math.max(0, Math.min(1, card.countdown))
            clip: true
            Rectangle {
                y: 3 - height; width: card.width; height: 16
                radius: 8
                color: card.accent
            }
        }
    }
}
