import QtQuick
import Halvo

// A released game of the "LANÇAMENTOS" grid: the picture (thumbnail, else banner) over the
// title, the genres and a row with the platforms and the price at the right.
Rectangle {
    id: card
    property var game: ({})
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
        url: card.game.thumbnail_url || card.game.banner_url || ""
        box_width: card.width
        box_height: card.cover_height
    }
    StoreGameCoverBox {
        objectName: "release_card_cover"
        width: card.width
        height: card.cover_height
        image: sharp.ready ? sharp.image : card.game.thumbnail_image
        fallback_image: card.game.banner_image
        title: card.game.title || ""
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
            game: card.game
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
                supports_windows: card.game.supports_windows === true
                supports_linux: card.game.supports_linux === true
            }
            StorePriceTag {
                id: price
                y: 6
                width: parent.width
                height: parent.height - 6
                game: card.game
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
