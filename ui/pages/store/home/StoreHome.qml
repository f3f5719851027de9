import QtQuick
import QtQuick.Controls as Controls
import Halvo

// The store home: one vertically scrolling list whose header stacks the loading card and the
// all-games title with its category chips, and whose rows are the filtered games (created only
// for the rows in view). The list panel behind the rows is rounded; while no row passes the
// filter it holds one line: loading, the first load's failure, or "no match".
Item {
    id: home
    required property MainWindowState state
    // The store area read untyped for its lists' row counts: qmllint knows no count on a model.
    readonly property var store_lists: state.store
    property real window_width: width
    // Untyped: as StorefrontPage it would make StorefrontPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page
    readonly property real m: window_width <= 1280 ? 24 : 24 + (window_width - 1280) * 0.5
    readonly property real viewport_width: Math.max(width, 50)
    readonly property real all_games_width: Math.max(0, viewport_width - m - m)
    readonly property bool loading: state.store.featured_count === 0 && store_lists.store_games.count === 0
                                    && !state.store.store_catalog_loaded && state.store.store_catalog_error === ""
    readonly property bool searching: state.store.store_search_text !== ""
    readonly property int filtered_count: store_lists.store_filtered_games.count
    // The header grows when the catalog's sections appear: a list at its top stays there.
    property bool keep_top: true

    function choose_category(category) {
        home.state.store.store_category = category
        home.state.store.raise_store_filter_changed()
    }

    ListView {
        id: list
        objectName: "store_home_list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: home.state.store.store_filtered_games
        currentIndex: -1
        onMovementEnded: home.keep_top = atYBeginning
        cacheBuffer: 86 * 4
        reuseItems: true
        Controls.ScrollBar.vertical: Controls.ScrollBar {}

        header: StoreHomeHeader {
            // Made by the list: the home's values are read through it.
            readonly property StoreHome host: ListView.view.parent as StoreHome
            state: host.state
            page: host.page
            margin: host.m
            section_width: host.all_games_width
            width: host.viewport_width
            loading: host.loading
            searching: host.searching
            list: ListView.view as ListView
            keep_top: host.keep_top
            onChoose_category: (category) => host.choose_category(category)
        }

        delegate: StoreGameRow {
            required property int index
            readonly property StoreHome host: ListView.view.parent as StoreHome
            objectName: "store_game_row_" + index
            x: host.m
            width: host.all_games_width
            onOpen_game: (g) => host.page.open_game(g)
            onToggle_wishlist: (id) => host.state.store.raise_toggle_wishlist(id)
        }

        footer: Item {
            id: all_games_footer
            readonly property StoreHome host: ListView.view.parent as StoreHome
            readonly property StoreAreaState store_state: host.state.store
            width: host.viewport_width
            height: (host.filtered_count === 0 ? 70 : 0) + 40
            StoreAllGamesEmptyState {
                objectName: "store_all_games_message"
                visible: all_games_footer.host.filtered_count === 0
                x: all_games_footer.host.m
                width: all_games_footer.host.all_games_width
                loaded: all_games_footer.store_state.store_catalog_loaded
                error_text: all_games_footer.store_state.store_catalog_loaded ? "" : all_games_footer.store_state.store_catalog_error
            }
        }

        // The rounded list panel behind the rows (or the message).
        Rectangle {
            objectName: "store_all_games_panel"
            parent: list.contentItem
            z: -1
            x: home.m
            // The first row's place: the header lies before the content's origin.
            y: list.originY + (list.headerItem ? list.headerItem.height : 0)
            width: home.all_games_width
            height: home.filtered_count === 0 ? 70 : 86 * home.filtered_count
            color: Theme.hover
            border.width: 1
            border.color: Theme.border
            radius: 8
        }
        // Over the rows: a hovered row's fill and the last separator stop at the rounded corners,
        // and the border stays drawn on every side.
        StoreRoundedCut {
            objectName: "store_all_games_cut"
            parent: list.contentItem
            z: 10
            x: home.m
            // The first row's place: the header lies before the content's origin.
            y: list.originY + (list.headerItem ? list.headerItem.height : 0)
            width: home.all_games_width
            height: home.filtered_count === 0 ? 70 : 86 * home.filtered_count
            radius: 8
        }
    }
}
