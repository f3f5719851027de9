import QtQuick
import Halvo

// One game of the wishlist as a 104 px card: cover, title, tagline, the release or review line,
// the price and "Remover da lista". A click on the card opens the game; the button (above the
// card's area) removes it from the wishlist instead. While the game is not wishlisted the row is
// 0 high and draws and takes nothing.
Item {
    id: row
    // The store game row's roles the row shows; `game_id` is its id.
    required property string game_id
    required property string title
    required property string tagline
    required property var cover_image
    required property var thumbnail_image
    required property bool coming_soon
    required property string release_date
    required property string review_summary
    required property int discount_percent
    required property int price_cents
    required property string price_text
    required property string original_price_text
    required property bool owned
    required property bool wishlisted
    property int index: 0
    signal open_game(var game)
    signal toggle_wishlist(string game_id)

    readonly property bool shown: row.wishlisted
    readonly property real inner_height: height - 20
    readonly property string third_line: row.coming_soon
        ? "Lançamento: " + (row.release_date !== "" ? row.release_date : "em breve")
        : row.review_summary

    height: shown ? 104 : 0
    visible: shown
    clip: !shown
    // Elided lines need no width of their own: the cover, the price column and the gaps.
    implicitWidth: 365

    Rectangle {
        id: card
        objectName: "wishlist_row_card"
        width: row.width
        height: row.height
        color: area.containsMouse ? Theme.line : Theme.hover
        border.width: 1
        border.color: Theme.border
        radius: 8

        PointerArea {
            id: area
            objectName: "wishlist_row_area"
            onClicked: row.open_game({ id: row.game_id, owned: row.owned, price_text: row.price_text,
                                             price_cents: row.price_cents })
        }

        StoreGameCoverBox {
            objectName: "wishlist_row_cover"
            x: 10; y: 10
            width: 147
            height: Math.max(0, row.inner_height)
            corner_radius: 5
            image: row.cover_image
            fallback_image: row.thumbnail_image
            title: row.title
            title_font_size: 11
        }

        Item {
            objectName: "wishlist_row_texts"
            x: 171; y: 10
            width: Math.max(0, row.width - 365)
            height: Math.max(0, row.inner_height)
            Column {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PlainText {
                    id: title
                    objectName: "wishlist_row_title"
                    width: parent.width
                    text: row.title
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainText {
                    id: second
                    objectName: "wishlist_row_tagline"
                    width: parent.width
                    text: row.tagline
                    color: Theme.idle
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainText {
                    id: third
                    objectName: "wishlist_row_release"
                    width: parent.width
                    text: row.third_line
                    color: Theme.muted
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Item {
            objectName: "wishlist_row_side"
            x: row.width - 180; y: 10
            width: 170
            height: Math.max(0, row.inner_height)
            Column {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                StorePriceTag {
                    objectName: "wishlist_row_price"
                    width: 170
                    game: ({ coming_soon: row.coming_soon, discount_percent: row.discount_percent,
                             price_cents: row.price_cents, price_text: row.price_text,
                             original_price_text: row.original_price_text })
                    large: true
                }
                Rectangle {
                    objectName: "wishlist_row_remove"
                    width: 170
                    height: 26
                    radius: 4
                    color: removeArea.containsMouse ? Theme.redDark : "transparent"
                    border.width: 1
                    border.color: Theme.borderStrong
                    PointerArea {
                        id: removeArea
                        objectName: "wishlist_row_remove_area"
                        onClicked: row.toggle_wishlist(row.game_id)
                    }
                    PlainText {
                        objectName: "wishlist_row_remove_label"
                        anchors.centerIn: parent
                        text: "Remover da lista"
                        color: removeArea.containsMouse ? Theme.white : Theme.idle
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
