import QtQuick
import Halvo

// "EM BREVE": the coming-soon games as one row of poster cards that scrolls sideways inside the
// section when it is wider than the section.
Column {
    id: section
    property var model
    property var page
    spacing: 10

    StoreSectionTitle { text: "EM BREVE" }

    ListView {
        objectName: "upcoming_list"
        width: section.width
        height: 300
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
