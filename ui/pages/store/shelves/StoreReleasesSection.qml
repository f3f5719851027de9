pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// "LANÇAMENTOS": the released games as a grid of three cards per row, 16 px apart. The grid is
// as tall as all its rows, but cards exist only for the part of it inside the scrolling view
// (`viewport_top`, `viewport_height`: the view's visible band in the section's coordinates; by
// default the whole grid): a window onto the grid slides with the view and scrolls its own
// content by as much, so every card stays at its place in the grid.
Column {
    id: section
    property var model
    // Untyped: as StorefrontPage it would make StorefrontPage.qml, which holds this file through its home, a cycle that Qt 6.4 refuses.
    property var page
    property real viewport_top: 0
    property real viewport_height: -1
    // The store page's content width, of which three cards and two gaps take the whole.
    property real content_width: width
    readonly property real card_width: Math.max(0, (content_width - 32) / 3)
    readonly property real card_height: card_width * 353 / 616 + 92
    spacing: 10

    StoreSectionTitle { objectName: "releases_title"; width: section.width; text: "LANÇAMENTOS" }

    Item {
        id: grid
        objectName: "store_releases_grid"
        width: section.width
        height: {
            const n = section.model ? section.model.count : 0
            const rows = Math.ceil(n / 3)
            return rows > 0 ? rows * section.card_height + (rows - 1) * 16 : 0
        }
        // The band reaches one grid row beyond each edge of the view, so that cards are made
        // before they scroll in.
        readonly property real margin: section.card_height + 16
        readonly property real band_height: section.viewport_height < 0
                                            ? height
                                            : Math.min(height, section.viewport_height + 2 * margin)
        readonly property real band_top: Math.max(0, Math.min(height - band_height,
                                                              section.viewport_top - y - margin))

        GridView {
            id: cards
            y: grid.band_top
            width: 3 * cellWidth + 1
            height: grid.band_height
            interactive: false
            currentIndex: -1
            keyNavigationEnabled: false
            cellWidth: section.card_width + 16
            cellHeight: section.card_height + 16
            cacheBuffer: 0
            model: section.model
            contentY: grid.band_top
            onContentYChanged: if (contentY !== grid.band_top) contentY = grid.band_top
            delegate: StoreReleaseCard {
                required property int index
                required property string game_id
                required property bool owned
                objectName: "release_card_" + index
                width: section.card_width
                height: section.card_height
                onClicked: section.page.open_game({ id: game_id, owned: owned, price_text: price_text,
                                                    price_cents: price_cents })
            }
        }
    }
}
