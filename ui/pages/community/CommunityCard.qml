import QtQuick
import QtQuick.Layouts
import Halvo

// A card of the community page: #1B1B1B with a #262626 border, its title (12 px, 800, #A3A3A3)
// and its rows in a column with 16 px padding and 12 px spacing. The card's implicit width is
// the widest minimum width of its rows plus the padding, so a narrow page scrolls sideways
// instead of cutting them.
Rectangle {
    id: card
    property string title
    property alias title_item: titleText
    default property alias content: body.data
    property real min_content_width: 0

    color: "#1b1b1b"
    radius: 8
    border.width: 1
    border.color: "#262626"
    implicitWidth: Math.max(titleText.implicitWidth, min_content_width) + 32
    implicitHeight: body.implicitHeight + 32

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        PlainText {
            id: titleText
            objectName: card.objectName ? card.objectName + "_title" : ""
            Layout.fillWidth: true
            text: card.title
            color: "#a3a3a3"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
    }
}
