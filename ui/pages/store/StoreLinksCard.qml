import QtQuick
import QtQuick.Layouts
import Halvo

// "LINKS": one 20 px line per external link of the store game, "label ↗" in blue (bold under
// the pointer); a click opens the link's address.
Rectangle {
    id: card
    property var links: []
    signal open_link(string url)

    color: "#1B1B1B"
    border.width: 1
    border.color: "#262626"
    radius: 8
    implicitHeight: lines.implicitHeight + 28

    ColumnLayout {
        id: lines
        x: 14
        y: 14
        width: Math.max(0, card.width - 28)
        spacing: 6
        StoreSectionTitle {
            objectName: "links_title"
            Layout.fillWidth: true
            text: "LINKS"
        }
        Repeater {
            model: card.links
            delegate: Item {
                id: line
                required property var modelData
                objectName: "link_line"
                Layout.fillWidth: true
                Layout.preferredHeight: 20
                MouseArea {
                    id: area
                    objectName: "link_area"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.open_link(line.modelData.url || "")
                }
                PlainText {
                    objectName: "link_caption"
                    y: (20 - height) / 2
                    text: (line.modelData.label || "") + " ↗"
                    font.pixelSize: 12
                    font.weight: area.containsMouse ? Font.Bold : Font.Normal
                    color: "#60A5FA"
                }
            }
        }
    }
}
