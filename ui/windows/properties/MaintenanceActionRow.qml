import QtQuick
import Halvo

// One maintenance action: a bold title over a wrapped grey description on the left, an
// outlined button at the top right. `enabled` false greys the button out and drops its clicks.
Item {
    id: row
    property string title: ""
    property string description: ""
    property string button_text: ""
    signal clicked()

    readonly property real text_width: Math.max(0, width - 12 - button.width)
    readonly property real text_height: titleText.implicitHeight + 2 + descriptionText.implicitHeight
    implicitWidth: Math.max(titleText.implicitWidth, 0) + 12 + button.implicitWidth
    implicitHeight: Math.max(34, text_height)

    Item {
        id: textColumn
        objectName: "maintenance_text_column"
        width: row.text_width
        height: row.text_height
        y: Math.max(0, (row.height - row.text_height) / 2)
        PlainText {
            id: titleText
            objectName: "maintenance_title"
            width: parent.width
            text: row.title
            color: Theme.white
            font.pixelSize: 12
            font.weight: 600
        }
        PlainText {
            id: descriptionText
            objectName: "maintenance_description"
            y: titleText.implicitHeight + 2
            width: parent.width
            text: row.description
            color: Theme.muted
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
    }

    FormButton {
        id: button
        objectName: row.objectName ? row.objectName + "_button" : "maintenance_button"
        x: row.width - width
        width: implicitWidth
        text: row.button_text
        onClicked: row.clicked()
    }
}
