import QtQuick
import QtQuick.Layouts
import Halvo

// A card of the store game page's side column: the section title, then the card's children in
// one column inset by 14 px, the card as tall as the column. `name` names the title
// (`<name>_title`).
Rectangle {
    id: card
    property string name: ""
    property string title: ""
    property alias spacing: lines.spacing
    default property alias content: lines.data

    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 8
    implicitHeight: lines.implicitHeight + 28

    ColumnLayout {
        id: lines
        x: 14
        y: 14
        width: Math.max(0, card.width - 28)
        spacing: 6
        StoreSectionTitle {
            objectName: card.name + "_title"
            Layout.fillWidth: true
            text: card.title
        }
    }
}
