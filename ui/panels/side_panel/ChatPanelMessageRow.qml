import QtQuick
import Halvo

// One message of the side panel's conversation: the user's own in a blue bubble at the right,
// the friend's in a grey bordered bubble at the left; the text wraps inside a bubble of at most
// 440 px, the time under it.
Item {
    id: row
    // The ChatMessageItem row's roles the bubble shows.
    required property string content
    required property string time
    required property bool is_me
    required property int row_index

    implicitHeight: bubble.height

    Rectangle {
        id: bubble
        objectName: row.is_me ? "chat_own_bubble" : "chat_friend_bubble"
        readonly property real text_width: Math.max(contentText.implicitWidth, timeText.implicitWidth)
        width: Math.min(440, row.width, text_width + 24)
        height: contentText.height + 4 + timeText.height + 16
        x: row.is_me ? row.width - width : 0
        radius: 10
        color: row.is_me ? Theme.blue : Theme.line
        border.width: row.is_me ? 0 : 1
        border.color: Theme.borderStrong
        PlainText {
            id: contentText
            objectName: "chat_message_content"
            x: 12; y: 8
            width: bubble.width - 24
            wrapMode: Text.Wrap
            text: row.content
            color: Theme.white
            font.pixelSize: 13
        }
        PlainText {
            id: timeText
            objectName: "chat_message_time"
            x: 12
            y: contentText.y + contentText.height + 4
            width: bubble.width - 24
            horizontalAlignment: row.is_me ? Text.AlignRight : Text.AlignLeft
            text: row.time
            color: row.is_me ? Theme.light : Theme.muted
            font.pixelSize: 9
        }
    }
}
