import QtQuick
import Halvo

// A card of the inbox panels: the round badge with its icon, the title with the time at its
// right, and the body (one line, or two from `two_line_from` characters on) when there is one.
// Unread cards have a blue border. The notice and notification cards set the looks.
Rectangle {
    id: card
    required property string title
    required property string time
    required property string body
    required property bool unread
    property bool clickable: true
    property color tint: Theme.blueLight
    property string icon: Icons.megaphone
    property color title_color: Theme.white
    property int column_spacing: 3
    property int two_line_from: 63
    property string body_name: "notice_body"
    signal activated()

    // Characters as the reader sees them: code points, so accents and emoji count once.
    readonly property int body_length: [...body].length

    implicitHeight: Math.max(22, column.height) + 16
    radius: 4
    color: touch.containsMouse && clickable ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    border.width: 1
    border.color: unread ? Theme.blueA54 : Theme.borderStrong

    MouseArea {
        id: touch
        objectName: card.objectName ? card.objectName + "_area" : ""
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: card.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (card.clickable) card.activated()
    }
    Rectangle {
        objectName: "inbox_card_badge"
        x: 8; y: 8
        width: 22; height: 22
        radius: 11
        color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 33 / 255)
        SvgIcon {
            objectName: "inbox_card_icon"
            x: 5.5; y: 5.5
            width: 11; height: 11
            svg: card.icon
            color: card.tint
        }
    }
    Column {
        id: column
        x: 38; y: 8
        width: card.width - 46
        spacing: card.column_spacing
        Item {
            width: column.width
            height: Math.max(titleText.implicitHeight, timeText.implicitHeight)
            PlainText {
                id: titleText
                objectName: "inbox_card_title"
                width: parent.width - 6 - timeText.implicitWidth
                elide: Text.ElideRight
                text: card.title
                color: card.title_color
                font.pixelSize: 11
                font.weight: Font.Bold
            }
            PlainText {
                id: timeText
                objectName: "inbox_card_time"
                x: parent.width - implicitWidth
                text: card.time
                color: Theme.muted
                font.pixelSize: 9
            }
        }
        HostLoader {
            objectName: card.body_name + "_slot"
            host: card
            active: card.body !== ""
            visible: active
            width: column.width
            height: active ? (card.body_length >= card.two_line_from ? 28 : 14) : 0
            sourceComponent: PlainText {
                readonly property InboxCard inbox_card: (parent as HostLoader).host as InboxCard
                objectName: inbox_card.body_name
                text: inbox_card.body
                color: Theme.idle
                font.pixelSize: 10
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
