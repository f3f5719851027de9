import QtQuick
import Halvo

// The featured game's first four screenshots as a 2 x 2 grid of 16:9 thumbnails in the
// carousel's info panel. The cell height follows the store's content width, the cell width the
// grid's own width; a screenshot not loaded yet leaves its cell's bare frame.
Item {
    id: grid
    property var game: ({})
    property real content_width: 0
    readonly property real cell_height: (content_width * 0.38 - 42) * 0.5 * 9 / 16
    readonly property real cell_width: Math.max(0, (width - 6) / 2)

    implicitHeight: 2 * cell_height + 6

    Repeater {
        model: 4
        delegate: GameCoverBox {
            required property int index
            objectName: "featured_screenshot_" + (index + 1)
            x: (index % 2) * (grid.cell_width + 6)
            y: Math.floor(index / 2) * (grid.cell_height + 6)
            width: grid.cell_width
            height: grid.cell_height
            corner_radius: 4
            image: grid.game["screenshot_" + (index + 1) + "_image"]
        }
    }
}
