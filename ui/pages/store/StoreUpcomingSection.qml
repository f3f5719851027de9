import QtQuick
import Halvo

// "EM BREVE": the coming-soon games as one row of poster cards, 170 px wide and 16 px apart from
// the left edge, 10 px under the title; the row scrolls sideways inside the section when it is
// wider than the section.
Column {
    id: section
    property var model
    property var page
    spacing: 10

    StoreSectionTitle { objectName: "upcoming_title"; width: section.width; text: "EM BREVE" }

    // Every card is as tall as its cover, title and sub-line; a card never shown measures it.
    StorePosterCard {
        id: probe
        visible: false
        game: ({ title: " ", price_text: " " })
    }

    ListView {
        objectName: "upcoming_list"
        width: section.width
        height: probe.implicitHeight
        orientation: ListView.Horizontal
        spacing: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: section.model
        delegate: StorePosterCard {
            required property int index
            required property var model
            objectName: "poster_card_" + index
            game: model
            onClicked: section.page.open_game(model)
        }
    }
}
