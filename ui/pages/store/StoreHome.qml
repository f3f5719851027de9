import QtQuick
import QtQuick.Controls as Controls
import Halvo

// The store home: one vertically scrolling list whose header stacks the loading card and the
// all-games title with its category chips, and whose rows are the filtered games (created only
// for the rows in view). The list panel behind the rows is rounded; while no row passes the
// filter it holds one line: loading, the first load's failure, or "no match".
Item {
    id: home
    property var state
    property real window_width: width
    property var page
    readonly property real m: window_width <= 1280 ? 24 : 24 + (window_width - 1280) * 0.5
    readonly property real viewport_width: Math.max(width, 50)
    readonly property real all_games_width: Math.max(0, viewport_width - m - m)
    readonly property bool loading: state.store.featured_count === 0 && state.store.store_games.count === 0
                                    && !state.store.store_catalog_loaded && state.store.store_catalog_error === ""
    readonly property bool searching: state.store.store_search_text !== ""
    readonly property int filtered_count: state.store.store_filtered_games.count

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
        // The header grows when the catalog's sections appear: a list at its top stays there.
        property bool keep_top: true
        onMovementEnded: keep_top = atYBeginning
        cacheBuffer: 86 * 4
        reuseItems: true
        Controls.ScrollBar.vertical: Controls.ScrollBar {}

        header: Column {
            id: header
            readonly property StoreAreaState store_state: home.state.store
            width: home.viewport_width
            topPadding: 24
            spacing: 36
            // Not while the list is still creating the header (its positioner sizes it then).
            onHeightChanged: if (list.keep_top && list.headerItem === header) list.positionViewAtBeginning()

            Loader {
                objectName: "store_loading_card"
                active: home.loading
                visible: active
                x: home.m
                width: home.all_games_width
                height: active ? 340 : 0
                sourceComponent: StoreLoadingCard {}
            }

            Loader {
                objectName: "store_featured_section"
                active: header.store_state.featured_count > 0 && !home.searching
                visible: active
                x: home.m
                width: home.all_games_width
                height: active && item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreFeaturedSection {
                    state: home.state
                    page: home.page
                    content_width: home.page ? home.page.content_width : home.all_games_width
                }
            }

            Loader {
                objectName: "store_upcoming_section"
                active: home.state.store.store_upcoming.count > 0 && !home.searching
                visible: active
                x: home.m
                width: home.all_games_width
                height: active && item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreUpcomingSection {
                    width: home.all_games_width
                    model: home.state.store.store_upcoming
                    page: home.page
                }
            }

            Loader {
                id: releases_loader
                objectName: "store_releases_section"
                active: home.state.store.store_releases.count > 0 && !home.searching
                visible: active
                x: home.m
                width: home.all_games_width
                height: active && item ? (item as Item).implicitHeight : 0
                sourceComponent: StoreReleasesSection {
                    width: home.all_games_width
                    model: home.state.store.store_releases
                    page: home.page
                    content_width: home.page ? home.page.content_width : home.all_games_width
                    viewport_top: list.contentY - header.y - releases_loader.y
                    viewport_height: list.height
                }
            }

            Item {
                id: header_row
                objectName: "store_all_games_header"
                x: home.m
                width: home.all_games_width
                readonly property real chips_width: {
                    let w = 0
                    for (let i = 0; i < chips.children.length; ++i)
                        if (chips.children[i].visible && chips.children[i].implicitWidth > 0)
                            w += chips.children[i].implicitWidth + (w > 0 ? 6 : 0)
                    return w
                }
                readonly property bool one_row: title.implicitWidth + 6 + chips_width <= width
                height: Math.max(24, one_row ? 24 : chips.height) + 10

                StoreSectionTitle {
                    id: title
                    objectName: "store_all_games_title"
                    height: 24
                    text: home.searching ? "RESULTADOS PARA \"" + header.store_state.store_search_text + "\""
                                         : "TODOS OS JOGOS"
                }

                Flow {
                    id: chips
                    objectName: "store_category_chips"
                    spacing: 6
                    x: header_row.one_row ? header_row.width - header_row.chips_width
                                          : title.implicitWidth + 6
                    width: header_row.one_row ? header_row.chips_width + 1
                                              : Math.max(0, header_row.width - title.implicitWidth - 6)

                    StoreFilterChip {
                        objectName: "store_all_categories_chip"
                        visible: home.state.store.store_categories.count > 0
                        label: "Todos"
                        selected: header.store_state.store_category === ""
                        onClicked: home.choose_category("")
                    }
                    Repeater {
                        model: header.store_state.store_categories
                        delegate: StoreFilterChip {
                            required property string category
                            required property int index
                            objectName: "store_category_chip_" + index
                            label: category
                            selected: home.state.store.store_category === category
                            onClicked: home.choose_category(category)
                        }
                    }
                }
            }
        }

        delegate: StoreGameRow {
            required property int index
            objectName: "store_game_row_" + index
            x: home.m
            width: home.all_games_width
            onOpen_game: (g) => home.page.open_game(g)
            onToggle_wishlist: (id) => home.state.store.raise_toggle_wishlist(id)
        }

        footer: Item {
            id: all_games_footer
            readonly property StoreAreaState store_state: home.state.store
            width: home.viewport_width
            height: (home.filtered_count === 0 ? 70 : 0) + 40
            StoreAllGamesEmptyState {
                objectName: "store_all_games_message"
                visible: home.filtered_count === 0
                x: home.m
                width: home.all_games_width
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
