import QtQuick
import Halvo

// "LANÇAMENTOS": the released games as a grid of three cards per row, 16 px apart.
Column {
    id: section
    property var model
    property var page
    readonly property real card_width: Math.max(0, (width - 32) / 3)
    readonly property real card_height: card_width * 353 / 616 + 92
    spacing: 10

    StoreSectionTitle { text: "LANÇAMENTOS" }

    Item {
        width: section.width
        height: {
            const n = section.model ? section.model.count : 0
            const rows = Math.ceil(n / 3)
            return rows > 0 ? rows * section.card_height + (rows - 1) * 16 : 0
        }
        Repeater {
            model: section.model
            delegate: StoreReleaseCard {
                required property int index
                required property var model
                objectName: "release_card_" + index
                x: (index % 3) * (section.card_width + 16)
                y: Math.floor(index / 3) * (section.card_height + 16)
                width: section.card_width
                height: section.card_height
                game: model
                onClicked: section.page.open_game(model)
            }
        }
    }
}
