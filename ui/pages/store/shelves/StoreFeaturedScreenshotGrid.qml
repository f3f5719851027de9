pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// The featured game's first four screenshots as a 2 x 2 grid of 16:9 thumbnails in the
// carousel's info panel. The cell height follows the store's content width, the cell width the
// grid's own width; a screenshot not loaded yet leaves its cell's bare frame.
Item {
    id: grid
    property var game: ({})
    property real content_width: 0
    // Rows shown (two, or one where the panel has room for one only).
    property int rows: 2
    readonly property real cell_height: (content_width * 0.38 - 42) * 0.5 * 9 / 16
    readonly property real cell_width: Math.max(0, (width - 6) / 2)

    implicitHeight: rows * cell_height + Math.max(0, rows - 1) * 6

    Repeater {
        model: grid.rows * 2
        delegate: StoreGameCoverBox {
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
