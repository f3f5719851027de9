import QtQuick
import Halvo

// One message of a conversation: the user's own at the right in a blue bubble, the friend's at
// the left with the sender's name and a report button when the message has an id.
Item {
    id: row
    // The ChatMessageItem row's roles.
    required property string content
    required property string message_id
    required property string sender_name
    required property string time
    required property bool is_me
    property int row_index: 0
    property bool can_report: true
    signal report(string message_id)

    readonly property bool shows_report: can_report && !is_me && message_id !== ""
    readonly property real available: width
    // The bubble as a box cell: its preferred width is the widest shown line plus 24, its
    // minimum the widest of the name, the time and the longest word plus 24, its maximum 320;
    // a row narrower than the preferred width shrinks it toward the minimum.
    readonly property real bubble_min_width: Math.max(name.visible ? name.implicitWidth : 0,
                                                      longest_word_width,
                                                      time_text.visible ? time_text.implicitWidth : 0) + 24
    readonly property real bubble_preferred_width: column.content_width + 24
    readonly property real bubble_width: Math.min(320, Math.max(bubble_min_width,
        Math.min(bubble_preferred_width, available - (shows_report ? 24 : 0))))
    readonly property real longest_word_width: {
        let widest = 0
        for (const word of content.split(/\s+/))
            if (word !== "") widest = Math.max(widest, word_metrics.advanceWidth(word))
        return widest
    }
    FontMetrics {
        id: word_metrics
        font: content_text.font
    }

    implicitHeight: Math.max(bubble.height, shows_report ? 28 : 0)

    Rectangle {
        id: bubble
        objectName: "message_bubble"
        x: row.is_me ? row.available - width : 0
        width: row.bubble_width
        height: column.height + 16
        radius: 8
        color: row.is_me ? Theme.blueDark : Theme.hover
        border.width: 1
        border.color: row.is_me ? Theme.blueDark : Theme.borderStrong

        Column {
            id: column
            x: 12; y: 8
            width: bubble.width - 24
            spacing: 4
            readonly property real content_width: Math.max(name.visible ? name.implicitWidth : 0,
                                                           measure.implicitWidth,
                                                           time_text.visible ? time_text.implicitWidth : 0)
            PlainText {
                id: name
                objectName: "message_sender"
                visible: !row.is_me
                text: row.sender_name
                font.pixelSize: 10
                font.weight: 800
                color: Theme.blueLight
            }
            PlainText {
                id: content_text
                objectName: "message_content"
                width: parent.width
                text: row.content
                font.pixelSize: 13
                // A run without spaces wider than the bubble breaks anywhere.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            PlainText {
                id: time_text
                objectName: "message_time"
                visible: row.time !== ""
                width: parent.width
                text: row.time
                font.pixelSize: 9
                color: row.is_me ? Theme.blueLight : Theme.muted
                horizontalAlignment: row.is_me ? Text.AlignRight : Text.AlignLeft
            }
        }
        // The one-line width of the text, for the bubble's preferred width.
        PlainText {
            id: measure
            visible: false
            text: row.content
            font.pixelSize: 13
            Accessible.ignored: true
        }
    }

    Loader {
        id: report_slot
        objectName: "message_report_loader"
        active: row.shows_report
        visible: active
        x: bubble.width
        y: 4
        sourceComponent: ReportFlagButton {
            objectName: "message_report_button"
            width: 24; height: 24
        }
    }
    Connections {
        target: report_slot.item
        function onReport_clicked() { row.report(row.message_id) }
    }
}
