import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as Controls
import Halvo

// The store's page of one game (store sub-page 1): breadcrumb and title; the 16:9 media frame
// with the trailer panel and the thumbnail strip beside the capsule, tagline, facts and genre and
// tag lines; the 76 px purchase bar; then the description, system requirements and reviews beside
// the features, languages, age-rating, platforms and links cards. One centred column at most
// 1232 wide that scrolls; the columns split 63.7 % / 36.3 % around a 20 px gutter.
//
// Everything shown comes from the window's `store_game` record, read through a per-field view so
// that a picture or a wishlist mark arriving re-reads only its own fields; the store area (`page`,
// the StorefrontPage) gives the widths and the selected media picture.
Item {
    id: gamePage
    // The main window's state.
    required property MainWindowState state
    // The storefront; null on a page made without one, so its reads keep their fallbacks.
    property StorefrontPage page

    StoreGameFields {
        id: record
        source: gamePage.state.store.store_game
    }
    // A property map whose keys are the record's fields: dynamic, so typed as var.
    readonly property var game: record.fields

    readonly property real side_padding: page ? page.side_padding : 24
    readonly property real content_width: page ? page.content_width : Math.max(0, width - 48)
    readonly property real main_column_width: (content_width - 20) * 0.637
    readonly property real side_column_width: (content_width - 20) - (content_width - 20) * 0.637
    // The four blocks' width: the viewport's, less the side margin on both sides. The viewport is
    // never narrower than the purchase bar's fixed parts need, so a narrow window scrolls sideways
    // instead of squeezing them.
    readonly property real section_width: Math.max(0, scroller.contentWidth - 2 * side_padding)
    readonly property real purchase_bar_minimum: 20 + 14 + 12 + purchase_bar.wishlist_width
                                                 + (purchase_panel.active ? 12 + purchase_bar.panel_width : 0)
    // The breadcrumb's fixed parts: the link and the separator with their gaps (the title elides).
    readonly property real header_minimum: all_games.implicitWidth + 8 + crumb_separator.implicitWidth + 8
    // The content column's minimum width: its widest block's minimum plus the side margins.
    readonly property real content_minimum_width: Math.max(purchase_bar_minimum, header_minimum)
                                                  + 2 * side_padding
    readonly property real media_height: ((content_width - 20) * 0.637 * 9) * 0.0625
    readonly property real capsule_height: side_column_width * 353.0 / 616.0
    readonly property bool show_trailer: state.store.store_game_view_index === 0
                                         && game.trailer_youtube_id !== ""

    // The requirements tab: Windows when the game has Windows minimum rows, else Linux. A tab click
    // holds for the game it was made on; opening another game restores the rule.
    readonly property string default_platform: game.windows_min_requirements.length > 0 ? "windows" : "linux"
    property string requirements_platform: default_platform
    readonly property string shown_game_id: state.store.store_game_id
    onShown_game_idChanged: requirements_platform = Qt.binding(() => gamePage.default_platform)

    readonly property bool has_requirements: game.windows_min_requirements.length > 0
                                             || game.linux_min_requirements.length > 0
                                             || game.requirements_min !== ""
    readonly property bool has_languages: game.languages.length > 0
    // The lower row's long lists (description, requirements, languages) start being made at the
    // page's first frame and go on over the frames after it, so that frame never waits for them.
    // In a window that is not shown they start at once.
    property bool lists_started: false
    Connections {
        target: gamePage.lists_started ? null : gamePage.Window.window
        function onAfterAnimating() { gamePage.lists_started = true }
    }
    Component.onCompleted: if (!Window.window || !Window.window.visible) lists_started = true

    readonly property string status_text: game.coming_soon ? game.title + " ainda não foi lançado"
        : state.store.store_game_owned ? game.title + " está na sua biblioteca"
        : game.price_cents !== 0 ? "Comprar " + game.title
        : "Jogar " + game.title
    readonly property string platform_text: game.supports_windows && game.supports_linux ? "Windows · Linux"
        : game.supports_windows ? "Windows"
        : game.supports_linux ? "Linux" : ""

    function go_home() {
        state.store.store_subpage = StoreSubpage.Home
        state.store.raise_close_store_game()
    }
    function open_web_page(url) {
        state.store.raise_open_store_web_page(url)
    }

    Flickable {
        id: scroller
        objectName: "store_game_scroll"
        // Never smaller than 50 x 50, however small the store area gets.
        width: Math.max(parent.width, 50)
        height: Math.max(parent.height, 50)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, gamePage.content_minimum_width)
        contentHeight: Math.max(height, column.height + 18 + 40)
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }
        Controls.ScrollBar.horizontal: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

        Column {
            id: column
            objectName: "store_game_column"
            x: gamePage.side_padding
            y: 18
            width: gamePage.section_width
            spacing: 18

            // Header: breadcrumb over the title.
            ColumnLayout {
                objectName: "store_game_header"
                width: gamePage.section_width
                spacing: 4
                RowLayout {
                    objectName: "store_game_breadcrumb"
                    Layout.fillWidth: true
                    spacing: 8
                    StoreTabButton {
                        id: all_games
                        objectName: "store_game_all_games"
                        label: "Todos os jogos"
                        Layout.preferredWidth: implicitWidth
                        Layout.preferredHeight: crumb_title.implicitHeight
                        onClicked: gamePage.go_home()
                    }
                    PlainText {
                        id: crumb_separator
                        objectName: "store_game_crumb_separator"
                        text: "›"
                        font.pixelSize: 12
                        color: Theme.muted
                    }
                    PlainText {
                        id: crumb_title
                        objectName: "store_game_crumb_title"
                        Layout.fillWidth: true
                        text: gamePage.game.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.idle
                    }
                }
                PlainText {
                    objectName: "store_game_title"
                    Layout.fillWidth: true
                    text: gamePage.game.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 28
                    font.weight: Font.Black
                    color: Theme.white
                }
            }

            StoreGameMediaRow {
                objectName: "store_game_media_row"
                width: gamePage.section_width
                state: gamePage.state
                page: gamePage.page
                game: gamePage.game
                main_column_width: gamePage.main_column_width
                side_column_width: gamePage.side_column_width
                media_height: gamePage.media_height
                capsule_height: gamePage.capsule_height
                show_trailer: gamePage.show_trailer
            }

            // Purchase bar: heading (the rest of the width), wishlist button, action panel.
            Rectangle {
                id: purchase_bar
                objectName: "store_game_purchase_bar"
                width: gamePage.section_width
                height: 76
                color: Theme.hover
                radius: 8
                border.width: 1
                border.color: gamePage.game.coming_soon ? Theme.amberA66 : Theme.border

                readonly property real wishlist_width: wishlist_label.implicitWidth + 28
                readonly property real panel_width: purchase_panel.item ? (purchase_panel.item as Item).implicitWidth : 0
                readonly property real heading_width: Math.max(0, width - 20 - 14 - 12 - wishlist_width
                                                               - (purchase_panel.active ? 12 + panel_width : 0))

                ColumnLayout {
                    objectName: "store_game_heading"
                    x: 20
                    width: parent.heading_width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PlainText {
                        objectName: "store_game_status"
                        Layout.fillWidth: true
                        text: gamePage.status_text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 17
                        font.weight: Font.Black
                        color: Theme.white
                    }
                    RowLayout {
                        objectName: "store_game_availability"
                        spacing: 8
                        PlainText {
                            objectName: "store_game_availability_text"
                            Layout.alignment: Qt.AlignVCenter
                            text: gamePage.game.coming_soon
                                  ? "Adicione à lista de desejos para ser avisado quando lançar."
                                  : "Disponível para:"
                            font.pixelSize: 11
                            color: Theme.idle
                        }
                        StorePlatformIcons {
                            objectName: "store_game_availability_icons"
                            visible: !gamePage.game.coming_soon
                            Layout.alignment: Qt.AlignVCenter
                            supports_windows: gamePage.game.supports_windows
                            supports_linux: gamePage.game.supports_linux
                        }
                    }
                }
                Item {
                    objectName: "store_game_wishlist_block"
                    x: 20 + parent.heading_width + 12
                    width: parent.wishlist_width
                    height: 76
                    Rectangle {
                        objectName: "store_game_wishlist_button"
                        y: 21
                        width: parent.width
                        height: 34
                        radius: 5
                        border.width: 1
                        border.color: gamePage.game.wishlisted ? Theme.redLight : Theme.borderStrong
                        color: wishlist_area.containsMouse ? Theme.pressed : Theme.line
                        PointerArea {
                            id: wishlist_area
                            objectName: "store_game_wishlist_area"
                            onClicked: {
                                const s = gamePage.state
                                if (gamePage.game.id === s.store.store_game_id)
                                    s.store.raise_toggle_wishlist(s.store.store_game_id)
                            }
                        }
                        PlainText {
                            id: wishlist_label
                            objectName: "store_game_wishlist_label"
                            x: (parent.width - width) / 2
                            y: (34 - height) / 2
                            text: gamePage.game.wishlisted ? "♥ Na lista de desejos" : "♡ Lista de desejos"
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Theme.light
                        }
                    }
                }
                HostLoader {
                    id: purchase_panel
                    objectName: "store_purchase_panel"
                    host: gamePage
                    active: !gamePage.game.coming_soon
                    visible: active
                    x: 20 + parent.heading_width + 12 + parent.wishlist_width + 12
                    width: parent.panel_width
                    height: 76
                    sourceComponent: StorePurchasePanel {
                        readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                        state: game_page.state
                        game: game_page.game
                    }
                }
            }

            StoreGameLowerRow {
                objectName: "store_game_lower_row"
                width: gamePage.section_width
                game: gamePage.game
                main_column_width: gamePage.main_column_width
                side_column_width: gamePage.side_column_width
                lists_started: gamePage.lists_started
                has_requirements: gamePage.has_requirements
                has_languages: gamePage.has_languages
                platform_text: gamePage.platform_text
                requirements_platform: gamePage.requirements_platform
                onRequirements_platform_picked: (key) => gamePage.requirements_platform = key
                onOpen_web_page: (url) => gamePage.open_web_page(url)
            }
        }
    }
}
