import QtQuick
import QtQuick.Layouts
import Halvo

// The frame of a profile card: a rounded Theme.hover card whose children stand in one column inset
// by `padding`, the card as tall as the column.
Rectangle {
    id: card
    property real padding: 14
    property alias spacing: layout.spacing
    default property alias content: layout.data

    implicitHeight: layout.implicitHeight + 2 * padding
    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 8

    ColumnLayout {
        id: layout
        x: card.padding; y: card.padding
        width: card.width - 2 * card.padding
        spacing: 10
    }
}
