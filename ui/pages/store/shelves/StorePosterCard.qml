import QtQuick
import Halvo

// A game of the "EM BREVE" row: the 170 x 255 portrait cover (cover, else banner) in a thin
// rounded frame that lights up under the pointer, the title below it and a grey sub-line with the
// release date ("Em breve" without one) or, for a released game, the price. Only the cover takes
// the pointer.
Item {
    id: card
    // The store game row's roles the card shows.
    required property var cover_image
    required property var banner_image
    required property string title
    required property bool coming_soon
    required property string release_date
    required property string price_text
    signal clicked()

    width: 170
    implicitWidth: 170
    implicitHeight: sub_line.y + sub_line.height

    Item {
        id: frame
        width: 170
        height: 255

        // The cover cut to the frame's rounded edge (the box clips its picture to the radius).
        StoreGameCoverBox {
            objectName: "poster_card_cover"
            width: 170
            height: 255
            image: card.cover_image
            fallback_image: card.banner_image
            title: card.title
            corner_radius: 8
        }
        // The frame's 1 px line over the cover's edge.
        Rectangle {
            objectName: "poster_card_frame"
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: area.containsMouse ? Theme.borderStrong : Theme.border
            radius: 8
        }
        PointerArea {
            id: area
            objectName: "poster_card_area"
            onClicked: card.clicked()
        }
    }
    PlainText {
        id: title
        objectName: "poster_card_title"
        y: frame.height + 6
        width: 170
        text: card.title
        font.pixelSize: 13
        font.weight: Font.ExtraBold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainText {
        id: sub_line
        objectName: "poster_card_subline"
        y: title.y + title.height + 6
        width: 170
        text: card.coming_soon
              ? (card.release_date !== "" ? card.release_date : "Em breve")
              : card.price_text
        color: Theme.idle
        font.pixelSize: 11
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
