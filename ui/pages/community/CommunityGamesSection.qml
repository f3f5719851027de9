import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's "JOGOS NA HALVO" card: every game of the store catalog, in its order. The
// rows (48 high, 12 apart) take their full height in the card, but only those that the page's
// scroll view shows (and a screen around them) exist, so a catalog of thousands of games costs
// what a screenful does.
CommunityCard {
    id: section
    required property var games
    // The page's scroll view; until it is set no row is made (the card keeps its height).
    property Flickable view: null
    readonly property int game_count: games && games.count !== undefined ? games.count : 0
    signal open_store_game(string game_id)

    title: "JOGOS NA HALVO"

    CommunityRows {
        objectName: "community_game_rows"
        list_name: "community_game_list"
        card: section
        view: section.view
        model: section.games
        count: section.game_count
        delegate: CommunityGameRow {
            required property int index
            objectName: "community_game_row"
            row_index: index
            width: ListView.view.width
            height: 48
            onOpen_store_game: (game_id) => section.open_store_game(game_id)
        }
    }
}
