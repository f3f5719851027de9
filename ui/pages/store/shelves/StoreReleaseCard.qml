import QtQuick
import Halvo

// A released game of the "LANÇAMENTOS" grid: the picture (thumbnail, else banner) over the
// title, the genres and a row with the platforms and the price at the right.
Rectangle {
    id: card
    // The store game row's roles the card shows.
    required property string title
    required property string genres_text
    required property string thumbnail_url
    required property string banner_url
    required property var thumbnail_image
    required property var banner_image
    required property bool supports_windows
    required property bool supports_linux
    required property bool coming_soon
    required property int discount_percent
    required property int price_cents
    required property string price_text
    required property string original_price_text
    signal clicked()
    readonly property real cover_height: width * 353 / 616

    color: area.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    radius: 8
    clip: true

    PointerArea {
        id: area
        objectName: "release_card_area"
        onClicked: card.clicked()
    }
    // The rows hold the all-games row's small thumbnail; the card asks for a copy at its own size.
    RemotePicture {
        id: sharp
        url: card.thumbnail_url || card.banner_url
        box_width: card.width
        box_height: card.cover_height
    }
    StoreGameCoverBox {
        objectName: "release_card_cover"
        width: card.width
        height: card.cover_height
        image: sharp.ready ? sharp.image : card.thumbnail_image
        fallback_image: card.banner_image
        title: card.title
        // The card's rounded clip over the cover's top corners.
        corner_radius: 8
        square_bottom: true
    }
    Column {
        objectName: "release_card_info"
        x: 12
        y: card.cover_height + 12
        width: Math.max(0, card.width - 24)
        spacing: 3
        StoreGameNames {
            name: "release_card"
            game: ({ title: card.title, genres_text: card.genres_text })
        }
        // The platforms at the left and the price at the right edge, 6 px under the genres,
        // both as tall as the taller of them.
        Item {
            objectName: "release_card_bottom_row"
            width: parent.width
            height: Math.max(icons.implicitHeight, price.implicitHeight) + 6
            StorePlatformIcons {
                id: icons
                y: 6
                height: parent.height - 6
                supports_windows: card.supports_windows
                supports_linux: card.supports_linux
            }
            StorePriceTag {
                id: price
                y: 6
                width: parent.width
                height: parent.height - 6
                game: ({ coming_soon: card.coming_soon, discount_percent: card.discount_percent,
                         price_cents: card.price_cents, price_text: card.price_text,
                         original_price_text: card.original_price_text })
            }
        }
    }
    // The card's 1 px line, over the cover's edge; it changes at once.
    Rectangle {
        objectName: "release_card_frame"
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: area.containsMouse ? Theme.borderStrong : Theme.border
        radius: 8
    }
}
