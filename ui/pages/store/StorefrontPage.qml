import QtQuick
import QtQuick.Layouts
import Halvo

// The store tab: a 44 px header (back tab while a sub-page is open, "Loja", the wishlist tab and
// the search field) over exactly one sub-page chosen by store_subpage: Home the store home, Game the
// store game page, Wishlist the wishlist. Every lasting value lives in the window's state; the page
// derives the content widths and the open game's values and forwards its sub-pages' actions.
Item {
    id: storefront
    required property MainWindowState state
    property real window_width: width
    property real side_margin: Math.max(0, (window_width - 1280) / 2)
    property real content_height: height
    // The sub-pages of the store game and of the wishlist.
    property Component game_page_component: Component {
        // Read by address, so the page's components load only once a game page is shown.
        Loader {
            // Made by the sub-page area's Loader: the storefront is read through it.
            readonly property StorefrontPage store_front: (parent as HostLoader).host as StorefrontPage
            objectName: "store_game_page_loader"
            Component.onCompleted: setSource(QmlFiles.url("StoreGamePage"), {
                objectName: "store_game_page_body", state: store_front.state, page: store_front })
        }
    }
    property Component wishlist_page_component: WishlistPage {
        readonly property StorefrontPage store_front: (parent as HostLoader).host as StorefrontPage
        state: store_front.state
        store: store_front
        window_width: store_front.window_width
    }

    readonly property real side_padding: side_margin + 24
    readonly property real content_width: Math.max(0, window_width - 2 * (side_margin + 24))
    readonly property real main_column_width: (content_width - 20) * 0.637
    readonly property real side_column_width: (content_width - 20) - (content_width - 20) * 0.637
    readonly property var store_game: state.store.store_game
    readonly property bool show_trailer: state.store.store_game_view_index === 0
                                         && (store_game.trailer_youtube_id || "") !== ""
    readonly property string requirements_platform:
        store_game.windows_min_requirements && store_game.windows_min_requirements.length > 0
        ? "windows" : "linux"
    // Pictures count as present when they have pixels; the probes read their widths.
    readonly property var store_media_image: {
        const g = store_game
        const i = state.store.store_game_view_index
        if (i >= 1 && i <= 4 && shot_probes.itemAt(i - 1) && shot_probes.itemAt(i - 1).source_width > 0)
            return g["screenshot_" + i + "_image"]
        if ((g.trailer_youtube_id || "") !== "" && trailer_probe.source_width > 0) return g.trailer_image
        if (banner_probe.source_width > 0) return g.banner_image
        return g.screenshot_1_image
    }
    ImageProbe { id: trailer_probe; source_image: storefront.store_game.trailer_image }
    ImageProbe { id: banner_probe; source_image: storefront.store_game.banner_image }
    Repeater {
        id: shot_probes
        model: 4
        delegate: ImageProbe {
            required property int index
            source_image: storefront.store_game["screenshot_" + (index + 1) + "_image"]
        }
    }
    readonly property string wishlist_label: state.store.wishlist_count > 0
                                             ? "Lista de desejos (" + state.store.wishlist_count + ")"
                                             : "Lista de desejos"

    function open_game(row) {
        state.store.store_game_id = row.id
        state.store.store_game_owned = row.owned === true
        state.store.store_game_price_text = row.price_text || ""
        state.store.store_game_price_cents = row.price_cents || 0
        state.store.store_game_view_index = 0
        state.store.store_subpage = StoreSubpage.Game
        state.store.raise_open_store_game_from_library(row.id)
    }
    function go_home() {
        state.store.store_subpage = StoreSubpage.Home
        state.store.raise_close_store_game()
    }

    // Fades in from 0 once made.
    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 160
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bar

        Rectangle {
            id: header
            objectName: "store_header"
            width: storefront.window_width
            height: 44
            color: Theme.backdrop
            Rectangle { y: 43; width: parent.width; height: 1; color: Theme.border }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: storefront.side_padding
                anchors.rightMargin: storefront.side_padding
                spacing: 20

                // Exists only while a sub-page other than the home is shown.
                HostLoader {
                    objectName: "store_back_tab"
                    host: storefront
                    active: storefront.state.store.store_subpage !== StoreSubpage.Home
                    visible: active
                    Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                    Layout.preferredHeight: 44
                    sourceComponent: StoreBackLink {
                        readonly property StorefrontPage store_front: (parent as HostLoader).host as StorefrontPage
                        onClicked: store_front.go_home()
                    }
                }
                StoreTabButton {
                    objectName: "store_home_tab"
                    label: "Loja"
                    active: storefront.state.store.store_subpage === StoreSubpage.Home
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: 44
                    onClicked: storefront.go_home()
                }
                StoreTabButton {
                    objectName: "store_wishlist_tab"
                    label: storefront.wishlist_label
                    active: storefront.state.store.store_subpage === StoreSubpage.Wishlist
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: 44
                    onClicked: storefront.state.store.store_subpage = StoreSubpage.Wishlist
                }
                Item { Layout.fillWidth: true }
                Item {
                    Layout.preferredWidth: 240
                    Layout.minimumWidth: 240
                    Layout.maximumWidth: 240
                    Layout.preferredHeight: 44
                    TextField {
                        id: search
                        objectName: "store_search"
                        y: 7
                        width: 240
                        height: 30
                        placeholder_text: "Buscar na loja"
                        font_size: 12
                        text: storefront.state.store.store_search_text
                        onEdited: (value) => {
                            storefront.state.store.store_search_text = value
                            if (storefront.state.store.store_subpage !== StoreSubpage.Home) storefront.go_home()
                            storefront.state.store.raise_store_filter_changed()
                        }
                    }
                }
            }
        }

        Item {
            objectName: "store_subpage_area"
            y: 44
            width: storefront.window_width
            height: Math.max(50, storefront.content_height - 44)

            HostLoader {
                objectName: "store_home"
                host: storefront
                anchors.fill: parent
                active: storefront.state.store.store_subpage === StoreSubpage.Home
                sourceComponent: StoreHome {
                    readonly property StorefrontPage store_front: (parent as HostLoader).host as StorefrontPage
                    state: store_front.state
                    page: store_front
                    window_width: store_front.window_width
                }
            }
            HostLoader {
                objectName: "store_game_page"
                host: storefront
                anchors.fill: parent
                active: storefront.state.store.store_subpage === StoreSubpage.Game
                sourceComponent: storefront.game_page_component
            }
            HostLoader {
                objectName: "store_wishlist_page"
                host: storefront
                anchors.fill: parent
                active: storefront.state.store.store_subpage === StoreSubpage.Wishlist
                sourceComponent: storefront.wishlist_page_component
            }
        }
    }
}
