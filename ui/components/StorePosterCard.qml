import QtQuick
import Halvo

// A coming-soon game of the "EM BREVE" row: the tall cover (cover, else banner) over the title
// and a sub-line with the release date or the price.
Rectangle {
    id: card
    property var game: ({})
    signal clicked()

    width: 180
    height: 300
    color: area.containsMouse ? "#222222" : Theme.hover
    border.width: 1
    border.color: area.containsMouse ? "#383838" : "#262626"
    radius: 8
    clip: true

    MouseArea {
        id: area
        objectName: "poster_card_area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
    GameCoverBox {
        width: card.width
        height: 240
        image: card.game.cover_image
        fallback_image: card.game.banner_image
        title: card.game.title || ""
    }
    Column {
        x: 10
        y: 248
        width: card.width - 20
        spacing: 3
        PlainText {
            objectName: "poster_card_title"
            width: parent.width
            text: card.game.title || ""
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            objectName: "poster_card_subline"
            width: parent.width
            text: card.game.release_date ? card.game.release_date : (card.game.price_text || "")
            color: Theme.amber
            font.pixelSize: 11
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
