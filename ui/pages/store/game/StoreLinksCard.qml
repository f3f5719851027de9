pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// "LINKS": one 20 px line per external link of the store game, "label ↗" in blue (bold under
// the pointer); a click opens the link's address.
StoreSideCard {
    id: card
    property var links: []
    signal open_link(string url)

    name: "links"
    title: "LINKS"

    Repeater {
        model: card.links
        delegate: Item {
            id: line
            required property var modelData
            objectName: "link_line"
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            PointerArea {
                id: area
                objectName: "link_area"
                onClicked: card.open_link(line.modelData.url || "")
            }
            PlainText {
                objectName: "link_caption"
                y: (20 - height) / 2
                text: (line.modelData.label || "") + " ↗"
                font.pixelSize: 12
                font.weight: area.containsMouse ? Font.Bold : Font.Normal
                color: Theme.blueLight
            }
        }
    }
}
