import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's "JOGOS NA HALVO" card: every game of the store catalog, in its order.
CommunityCard {
    id: section
    required property var games
    signal open_store_game(string game_id)

    title: "JOGOS NA HALVO"

    Repeater {
        model: section.games
        delegate: CommunityGameRow {
            required property int index
            objectName: "community_game_row"
            row_index: index
            Layout.fillWidth: true
            Layout.minimumHeight: 48
            Layout.maximumHeight: 48
            onOpen_store_game: (game_id) => section.open_store_game(game_id)
        }
    }
}
