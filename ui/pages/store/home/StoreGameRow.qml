import QtQuick
import Halvo

// One line of the all-games list: picture, title with genres and platforms, release text, price
// and the wishlist star. A click opens the game; a click on the star toggles the wishlist.
Rectangle {
    id: row
    // The store game row's roles the row shows; `game_id` is its id.
    required property string game_id
    required property string title
    required property string genres_text
    required property var thumbnail_image
    required property var banner_image
    required property bool supports_windows
    required property bool supports_linux
    required property bool coming_soon
    required property string release_date
    required property int discount_percent
    required property int price_cents
    required property string price_text
    required property string original_price_text
    required property bool owned
    required property bool wishlisted
    property int index: 0
    signal open_game(var game)
    signal toggle_wishlist(string game_id)

    height: 86
    color: area.containsMouse || starArea.containsMouse ? Theme.line : "transparent"
    Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.Linear } }

    Rectangle { x: 0; y: 85; width: row.width; height: 1; color: Theme.border }

    PointerArea {
        id: area
        objectName: "store_game_row_area"
        onClicked: row.open_game({ id: row.game_id, owned: row.owned, price_text: row.price_text,
                                         price_cents: row.price_cents })
    }

    StoreGameCoverBox {
        objectName: "store_game_row_picture"
        x: 10; y: 10; width: 116; height: 66
        corner_radius: 4
        image: row.thumbnail_image
        fallback_image: row.banner_image
        title: row.title
        title_font_size: 11
    }

    Column {
        objectName: "store_game_row_titles"
        x: 140; width: Math.max(0, row.width - 512)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        StoreGameNames {
            name: "store_game_row"
            game: ({ title: row.title, genres_text: row.genres_text })
        }
        StorePlatformIcons {
            supports_windows: row.supports_windows
            supports_linux: row.supports_linux
        }
    }

    PlainText {
        objectName: "store_game_row_release"
        x: row.width - 358; y: 10; width: 170; height: 66
        text: row.coming_soon && !row.release_date ? "Em breve" : row.release_date
        color: Theme.idle
        font.pixelSize: 11
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    StorePriceTag {
        objectName: "store_game_row_price"
        x: row.width - 174; width: 120
        y: 10 + Math.max(0, (66 - height) / 2)
        height: Math.min(66, implicitHeight)
        game: ({ coming_soon: row.coming_soon, discount_percent: row.discount_percent,
                 price_cents: row.price_cents, price_text: row.price_text,
                 original_price_text: row.original_price_text })
    }

    Item {
        objectName: "store_game_row_star_cell"
        x: row.width - 40; y: 10; width: 30; height: 66
        PointerArea {
            id: starArea
            objectName: "store_game_row_star_area"
            onClicked: row.toggle_wishlist(row.game_id)
        }
        SvgIcon {
            objectName: "store_game_row_star"
            x: 7.5; y: 25.5; width: 15; height: 15
            svg: Icons.star
            color: row.wishlisted ? Theme.redLight : starArea.containsMouse ? Theme.light : Theme.muted
        }
    }
}
