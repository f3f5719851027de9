import QtQuick
import Halvo

// One game of the wishlist as a 104 px card: cover, title, tagline, the release or review line,
// the price and "Remover da lista". A click on the card opens the game; the button (above the
// card's area) removes it from the wishlist instead. While the game is not wishlisted the row is
// 0 high and draws and takes nothing.
Item {
    id: row
    property var game: ({})
    property int index: 0
    signal open_game(var game)
    signal toggle_wishlist(string game_id)

    readonly property bool shown: row.game.wishlisted === true
    readonly property real inner_height: height - 20
    readonly property string third_line: row.game.coming_soon === true
        ? "Lançamento: " + ((row.game.release_date || "") !== "" ? row.game.release_date : "em breve")
        : (row.game.review_summary || "")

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
            onClicked: row.open_game(row.game)
        }

        StoreGameCoverBox {
            objectName: "wishlist_row_cover"
            x: 10; y: 10
            width: 147
            height: Math.max(0, row.inner_height)
            corner_radius: 5
            image: row.game.cover_image
            fallback_image: row.game.thumbnail_image
            title: row.game.title || ""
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
                    text: row.game.title || ""
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainText {
                    id: second
                    objectName: "wishlist_row_tagline"
                    width: parent.width
                    text: row.game.tagline || ""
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
                    game: row.game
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
                        onClicked: row.toggle_wishlist(row.game.id || "")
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
