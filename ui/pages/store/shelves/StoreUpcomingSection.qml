pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// "EM BREVE": the coming-soon games as one row of poster cards, 170 px wide and 16 px apart from
// the left edge, 10 px under the title; the row scrolls sideways inside the section when it is
// wider than the section.
Column {
    id: section
    property var model
    // Untyped: as StorefrontPage it would make StorefrontPage.qml, which holds this file through its home, a cycle that Qt 6.4 refuses.
    property var page
    spacing: 10

    StoreSectionTitle { objectName: "upcoming_title"; width: section.width; text: "EM BREVE" }

    // Every card is as tall as its cover, title and sub-line; a card never shown measures it.
    StorePosterCard {
        id: probe
        visible: false
        cover_image: undefined
        banner_image: undefined
        title: " "
        coming_soon: false
        release_date: ""
        price_text: " "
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
            required property string game_id
            required property bool owned
            required property int price_cents
            objectName: "poster_card_" + index
            onClicked: section.page.open_game({ id: game_id, owned: owned, price_text: price_text,
                                                price_cents: price_cents })
        }
    }
}
