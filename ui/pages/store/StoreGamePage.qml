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
    property var state
    property var page

    StoreGameFields {
        id: record
        source: gamePage.state ? gamePage.state.store.store_game : ({})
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
    readonly property bool show_trailer: state ? state.store.store_game_view_index === 0
                                                 && game.trailer_youtube_id !== "" : false

    // The requirements tab: Windows when the game has Windows minimum rows, else Linux. A tab click
    // holds for the game it was made on; opening another game restores the rule.
    readonly property string default_platform: game.windows_min_requirements.length > 0 ? "windows" : "linux"
    property string requirements_platform: default_platform
    readonly property string shown_game_id: state ? state.store.store_game_id : ""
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
        : (state && state.store.store_game_owned) ? game.title + " está na sua biblioteca"
        : game.price_cents !== 0 ? "Comprar " + game.title
        : "Jogar " + game.title
    readonly property string platform_text: game.supports_windows && game.supports_linux ? "Windows · Linux"
        : game.supports_windows ? "Windows"
        : game.supports_linux ? "Linux" : ""

    function go_home() {
        if (!state) return
        state.store.store_subpage = StoreSubpage.Home
        state.store.raise_close_store_game()
    }
    function open_web_page(url) {
        if (state) state.store.raise_open_store_web_page(url)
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

            // Media and summary row: the two columns keep their exact (fractional) widths.
            Item {
                objectName: "store_game_media_row"
                width: gamePage.section_width
                height: Math.max(gamePage.media_height + 72, summary.height)

                Item {
                    objectName: "store_game_media_column"
                    width: gamePage.main_column_width
                    height: gamePage.media_height + 72

                    Rectangle {
                        objectName: "store_game_media_frame"
                        width: gamePage.main_column_width
                        height: gamePage.media_height
                        color: Theme.backdrop
                        radius: 8
                        StoreGameCoverBox {
                            objectName: "store_game_media_image"
                            anchors.fill: parent
                            image: gamePage.page ? gamePage.page.store_media_image : undefined
                            title: gamePage.game.title
                            title_font_size: 26
                            corner_radius: 8
                        }
                        HostLoader {
                            objectName: "store_trailer_overlay"
                            host: gamePage
                            active: gamePage.show_trailer
                            sourceComponent: StoreTrailerOverlay {
                                readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                                radius: 8
                                state: game_page.state
                                watch_url: game_page.game.trailer_watch_url
                                media_width: game_page.main_column_width
                                media_height: game_page.media_height
                            }
                        }
                    }
                    Row {
                        objectName: "store_game_thumbnails"
                        y: gamePage.media_height + 8
                        width: gamePage.main_column_width
                        height: 64
                        spacing: 8
                        HostLoader {
                            objectName: "store_trailer_tile"
                            host: gamePage
                            active: gamePage.game.trailer_youtube_id !== ""
                            visible: active
                            sourceComponent: StoreTrailerTile {
                                readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                                state: game_page.state
                                image: game_page.game.trailer_image
                            }
                        }
                        Repeater {
                            objectName: "store_screenshot_tiles"
                            model: Math.max(0, gamePage.game.screenshot_count)
                            delegate: StoreScreenshotTile {
                                objectName: "store_screenshot_tile_" + index
                                state: gamePage.state
                                // There are four screenshot pictures; any further tile shows the last.
                                image: gamePage.game["screenshot_" + Math.min(index + 1, 4) + "_image"]
                            }
                        }
                    }
                }

                Column {
                    id: summary
                    objectName: "store_game_summary"
                    x: gamePage.main_column_width + 20
                    width: gamePage.side_column_width
                    spacing: 10

                    StoreGameCoverBox {
                        objectName: "store_game_capsule"
                        width: gamePage.side_column_width
                        height: gamePage.capsule_height
                        image: gamePage.game.banner_image
                        fallback_image: gamePage.game.thumbnail_image
                        title: gamePage.game.title
                        corner_radius: 8
                    }
                    PlainText {
                        objectName: "store_game_tagline"
                        width: gamePage.side_column_width
                        text: gamePage.game.tagline
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        color: Theme.light
                    }
                    Column {
                        objectName: "store_game_info_list"
                        width: gamePage.side_column_width
                        spacing: 5
                        StoreInfoField {
                            objectName: "store_game_reviews_field"
                            width: gamePage.side_column_width
                            height: implicitHeight
                            label: "AVALIAÇÕES"
                            value: gamePage.game.review_summary !== "" ? gamePage.game.review_summary
                                                                       : "Sem avaliações ainda"
                            highlight: true
                        }
                        StoreInfoField {
                            objectName: "store_game_release_field"
                            visible: gamePage.game.release_date !== ""
                            width: gamePage.side_column_width
                            height: implicitHeight
                            label: "LANÇAMENTO"
                            value: gamePage.game.release_date + (gamePage.game.coming_soon ? " (em breve)" : "")
                        }
                        StoreInfoField {
                            objectName: "store_game_developer_field"
                            visible: gamePage.game.developer !== ""
                            width: gamePage.side_column_width
                            height: implicitHeight
                            label: "DESENVOLVEDOR"
                            value: gamePage.game.developer
                            highlight: true
                        }
                        StoreInfoField {
                            objectName: "store_game_publisher_field"
                            visible: gamePage.game.publisher !== ""
                            width: gamePage.side_column_width
                            height: implicitHeight
                            label: "DISTRIBUIDORA"
                            value: gamePage.game.publisher
                            highlight: true
                        }
                    }
                    PlainText {
                        objectName: "store_game_genres"
                        visible: gamePage.game.genres_text !== ""
                        width: gamePage.side_column_width
                        text: gamePage.game.genres_text
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.blueLight
                    }
                    PlainText {
                        objectName: "store_game_tags"
                        visible: gamePage.game.tags !== ""
                        width: gamePage.side_column_width
                        text: gamePage.game.tags
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.idle
                    }
                }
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
                                if (s && gamePage.game.id === s.store.store_game_id)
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

            // Lower row: the left and right columns line up under the media and summary columns.
            Item {
                objectName: "store_game_lower_row"
                width: gamePage.section_width
                height: Math.max(left_column.height, right_column.height)

                Column {
                    id: left_column
                    objectName: "store_game_left_column"
                    width: gamePage.main_column_width
                    spacing: 28

                    Column {
                        objectName: "store_game_about"
                        width: gamePage.main_column_width
                        spacing: 8
                        StoreSectionTitle {
                            objectName: "store_game_about_title"
                            width: gamePage.main_column_width
                            text: "SOBRE O JOGO"
                        }
                        Rectangle {
                            objectName: "store_game_about_divider"
                            width: gamePage.main_column_width
                            height: 1
                            color: Theme.border
                        }
                        HostLoader {
                            objectName: "store_description"
                            host: gamePage
                            asynchronous: true
                            active: gamePage.lists_started
                            width: gamePage.main_column_width
                            height: item ? (item as Item).implicitHeight : 0
                            visible: gamePage.game.description_blocks.length > 0
                            sourceComponent: Column {
                                id: description
                                readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                                width: game_page.main_column_width
                                spacing: 8
                                Repeater {
                                    objectName: "store_description_blocks"
                                    model: description.game_page.game.description_blocks
                                    delegate: StoreDescriptionBlock {
                                        required property var modelData
                                        objectName: "store_description_block"
                                        width: parent.width
                                        height: implicitHeight
                                        kind: modelData.kind || ""
                                        text: modelData.text || ""
                                    }
                                }
                            }
                        }
                    }
                    HostLoader {
                        objectName: "store_requirements"
                        host: gamePage
                        asynchronous: true
                        active: gamePage.lists_started && gamePage.has_requirements
                        visible: gamePage.has_requirements
                        width: gamePage.main_column_width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreRequirementsSection {
                            readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                            game: game_page.game
                            platform: game_page.requirements_platform
                            onPlatform_picked: (key) => game_page.requirements_platform = key
                        }
                    }
                    Column {
                        objectName: "store_game_reviews"
                        width: gamePage.main_column_width
                        spacing: 8
                        StoreSectionTitle {
                            objectName: "store_game_reviews_title"
                            width: gamePage.main_column_width
                            text: "AVALIAÇÕES DE JOGADORES"
                        }
                        Rectangle {
                            objectName: "store_game_reviews_divider"
                            width: gamePage.main_column_width
                            height: 1
                            color: Theme.border
                        }
                        Item {
                            objectName: "store_game_review_row"
                            width: gamePage.main_column_width
                            height: Math.max(30, review_text.implicitHeight)
                            PlainText {
                                id: review_text
                                objectName: "store_game_review_text"
                                width: Math.max(0, parent.width - review_button.width - 12)
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.WordWrap
                                font.pixelSize: 12
                                text: gamePage.game.review_summary !== "" ? gamePage.game.review_summary
                                      : "Ainda não há avaliações. Quem tem o jogo e jogou pelo menos 15 minutos pode avaliar."
                                color: gamePage.game.review_summary !== "" ? Theme.blueLight : Theme.idle
                            }
                            Rectangle {
                                id: review_button
                                objectName: "store_game_review_button"
                                x: parent.width - width
                                y: (parent.height - 30) / 2
                                width: review_label.implicitWidth + 24
                                height: 30
                                radius: 5
                                border.width: 1
                                border.color: Theme.borderStrong
                                color: review_area.containsMouse ? Theme.pressed : Theme.line
                                PointerArea {
                                    id: review_area
                                    objectName: "store_game_review_area"
                                    onClicked: gamePage.open_web_page(gamePage.game.web_page_url)
                                }
                                PlainText {
                                    id: review_label
                                    objectName: "store_game_review_label"
                                    x: (parent.width - width) / 2
                                    y: (30 - height) / 2
                                    text: "Ler e escrever avaliações"
                                    font.pixelSize: 11
                                    font.weight: Font.Bold
                                    color: Theme.light
                                }
                            }
                        }
                    }
                }

                Column {
                    id: right_column
                    objectName: "store_game_right_column"
                    x: gamePage.main_column_width + 20
                    width: gamePage.side_column_width
                    spacing: 14

                    HostLoader {
                        objectName: "store_features_card"
                        host: gamePage
                        active: gamePage.game.features.length > 0
                        visible: active
                        width: gamePage.side_column_width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreFeaturesCard {
                            readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                            features: game_page.game.features
                        }
                    }
                    HostLoader {
                        objectName: "store_languages_card"
                        host: gamePage
                        asynchronous: true
                        active: gamePage.lists_started && gamePage.has_languages
                        visible: gamePage.has_languages
                        width: gamePage.side_column_width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreLanguagesCard {
                            readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                            languages: game_page.game.languages
                        }
                    }
                    HostLoader {
                        objectName: "store_age_rating_card"
                        host: gamePage
                        active: gamePage.game.age_rating !== ""
                        visible: active
                        width: gamePage.side_column_width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreAgeRatingBlock {
                            readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                            rating: game_page.game.age_rating
                            rating_color: game_page.game.age_rating_color
                            descriptors: game_page.game.age_descriptors
                        }
                    }
                    Rectangle {
                        objectName: "store_game_platforms_box"
                        width: gamePage.side_column_width
                        height: platforms.implicitHeight + 28
                        color: Theme.hover
                        radius: 8
                        border.width: 1
                        border.color: Theme.border
                        ColumnLayout {
                            id: platforms
                            x: 14
                            y: 14
                            width: Math.max(0, parent.width - 28)
                            spacing: 8
                            StoreSectionTitle {
                                objectName: "store_game_platforms_title"
                                Layout.fillWidth: true
                                text: "PLATAFORMAS"
                            }
                            RowLayout {
                                objectName: "store_game_platform_row"
                                Layout.fillWidth: true
                                spacing: 10
                                StorePlatformIcons {
                                    objectName: "store_game_platform_icons"
                                    visible: gamePage.game.supports_windows || gamePage.game.supports_linux
                                    Layout.alignment: Qt.AlignVCenter
                                    icon_size: 15
                                    supports_windows: gamePage.game.supports_windows
                                    supports_linux: gamePage.game.supports_linux
                                }
                                PlainText {
                                    objectName: "store_game_platform_text"
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                    text: gamePage.platform_text
                                    font.pixelSize: 12
                                    color: Theme.light
                                }
                            }
                        }
                    }
                    HostLoader {
                        objectName: "store_links_card"
                        host: gamePage
                        active: gamePage.game.links.length > 0
                        visible: active
                        width: gamePage.side_column_width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreLinksCard {
                            readonly property StoreGamePage game_page: (parent as HostLoader).host as StoreGamePage
                            links: game_page.game.links
                            onOpen_link: (url) => game_page.open_web_page(url)
                        }
                    }
                }
            }
        }
    }
}
