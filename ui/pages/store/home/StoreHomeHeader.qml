import QtQuick
import Halvo

// The store home list's header: the loading card, the featured, upcoming and releases sections
// (each made only while it has games and no search runs) and the all-games title with its
// category chips. The home binds what it shows; a chip's click asks for its category.
Column {
    id: header
    required property MainWindowState state
    // The store area read untyped for its lists' row counts: qmllint knows no count on a model.
    readonly property var store_lists: state.store
    // Untyped: as StorefrontPage it would make StorefrontPage.qml, which holds this file through StoreHome, a cycle that Qt 6.4 refuses.
    property var page
    // The sections' left edge and width.
    property real margin: 0
    property real section_width: 0
    property bool loading: false
    property bool searching: false
    // The list that holds this header: its scroll place and size bound the releases' cards.
    property ListView list
    // While the list is at its top, a header that grows keeps it there.
    property bool keep_top: true
    readonly property StoreAreaState store_state: state.store
    readonly property real content_width: page ? page.content_width : section_width
    signal choose_category(string category)

    topPadding: 24
    spacing: 36
    // Not while the list is still creating the header (its positioner sizes it then).
    onHeightChanged: if (keep_top && list.headerItem === header) list.positionViewAtBeginning()

    Loader {
        objectName: "store_loading_card"
        active: header.loading
        visible: active
        x: header.margin
        width: header.section_width
        height: active ? 340 : 0
        sourceComponent: StoreLoadingCard {}
    }

    HostLoader {
        objectName: "store_featured_section"
        host: header
        active: header.store_state.featured_count > 0 && !header.searching
        visible: active
        x: header.margin
        width: header.section_width
        height: active && item ? (item as Item).implicitHeight : 0
        sourceComponent: StoreFeaturedSection {
            // Made by its slot: it reads the header's values through it.
            readonly property StoreHomeHeader host: (parent as HostLoader).host as StoreHomeHeader
            state: host.state
            page: host.page
            content_width: host.content_width
        }
    }

    HostLoader {
        objectName: "store_upcoming_section"
        host: header
        active: header.store_lists.store_upcoming.count > 0 && !header.searching
        visible: active
        x: header.margin
        width: header.section_width
        height: active && item ? (item as Item).implicitHeight : 0
        sourceComponent: StoreUpcomingSection {
            readonly property StoreHomeHeader host: (parent as HostLoader).host as StoreHomeHeader
            width: host.section_width
            model: host.store_state.store_upcoming
            page: host.page
        }
    }

    HostLoader {
        id: releases_loader
        objectName: "store_releases_section"
        host: header
        active: header.store_lists.store_releases.count > 0 && !header.searching
        visible: active
        x: header.margin
        width: header.section_width
        height: active && item ? (item as Item).implicitHeight : 0
        sourceComponent: StoreReleasesSection {
            readonly property StoreHomeHeader host: (parent as HostLoader).host as StoreHomeHeader
            width: host.section_width
            model: host.store_state.store_releases
            page: host.page
            content_width: host.content_width
            viewport_top: host.list.contentY - host.y - (parent as Item).y
            viewport_height: host.list.height
        }
    }

    Item {
        id: header_row
        objectName: "store_all_games_header"
        x: header.margin
        width: header.section_width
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
            text: header.searching ? "RESULTADOS PARA \"" + header.store_state.store_search_text + "\""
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
                visible: header.store_lists.store_categories.count > 0
                label: "Todos"
                selected: header.store_state.store_category === ""
                onClicked: header.choose_category("")
            }
            Repeater {
                model: header.store_state.store_categories
                delegate: StoreFilterChip {
                    required property string category
                    required property int index
                    objectName: "store_category_chip_" + index
                    label: category
                    selected: header.store_state.store_category === category
                    onClicked: header.choose_category(category)
                }
            }
        }
    }
}
