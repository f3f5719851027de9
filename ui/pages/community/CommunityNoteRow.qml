import QtQuick
import Halvo

// A line of a community card: a 12 px note on the left and a 30 px button on the right, 12 px
// apart, both centred in the line's height (at least 30). The host names both parts.
Item {
    id: row
    property string note
    property color note_color: Theme.muted
    property string note_name
    property string button_label
    property string button_name
    property bool primary: false
    signal clicked()

    implicitWidth: message.implicitWidth + 12 + button.implicitWidth
    implicitHeight: Math.max(30, message.implicitHeight)

    PlainText {
        id: message
        objectName: row.note_name
        width: row.width - 12 - button.width
        height: row.height
        verticalAlignment: Text.AlignVCenter
        text: row.note
        color: row.note_color
        font.pixelSize: 12
    }
    CommunityButton {
        id: button
        objectName: row.button_name
        x: row.width - width
        y: (row.height - 30) / 2
        width: implicitWidth
        height: 30
        primary: row.primary
        label: row.button_label
        onClicked: row.clicked()
    }
}
