import QtQuick
import QtQuick.Controls as Controls
import Halvo

// The store's wishlist sub-page: the heading, the empty-state box while wishlist_count is 0, and
// one card per wishlisted game in catalog order (the window's wishlist_games view holds only
// those rows, so no hidden row takes room). Side margins take whatever the window is wider than
// 1280; a click on a card opens the game through the store page, the button removes it.
Item {
    id: wishlist
    // The main window's state.
    required property MainWindowState state
    property var store
    property real window_width: width
    readonly property real side_margin: 24 + Math.max(0, (window_width - 1280) / 2)
    readonly property real content_width: Math.max(0, scroller.contentWidth - 2 * side_margin)
    readonly property bool empty: state.store.wishlist_count === 0
    // The heading keeps one line and a card needs 365 beside its elided texts: narrower, the
    // page scrolls sideways.
    readonly property real min_content_width: Math.max(title.implicitWidth, subtitle.implicitWidth, 365)

    Flickable {
        id: scroller
        objectName: "wishlist_scroll"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, wishlist.min_content_width + 2 * wishlist.side_margin)
        contentHeight: Math.max(height, 24 + column.height + 40)
        Controls.ScrollBar.vertical: QuietScrollBar {}
        Controls.ScrollBar.horizontal: QuietScrollBar {}

        Column {
            id: column
            objectName: "wishlist_column"
            x: wishlist.side_margin
            y: 24
            width: wishlist.content_width
            spacing: 12

            PlainText {
                id: title
                objectName: "wishlist_title"
                width: parent.width
                text: "Sua lista de desejos"
                font.pixelSize: 22
                font.weight: Font.Black
            }
            PlainText {
                id: subtitle
                objectName: "wishlist_subtitle"
                width: parent.width
                text: "Avisamos você quando um jogo da lista for lançado ou entrar em promoção."
                color: Theme.idle
                font.pixelSize: 12
            }
            Loader {
                id: empty_state
                objectName: "wishlist_empty"
                active: wishlist.empty
                visible: active
                width: parent.width
                height: active ? 140 : 0
                sourceComponent: WishlistEmptyState {}
            }
            Repeater {
                objectName: "wishlist_rows"
                model: wishlist.state.store.wishlist_games
                delegate: WishlistRow {
                    required property int index
                    objectName: "wishlist_row_" + index
                    width: column.width
                    onOpen_game: (game) => wishlist.store.open_game(game)
                    onToggle_wishlist: (game_id) => wishlist.state.store.raise_toggle_wishlist(game_id)
                }
            }
        }
    }
}
