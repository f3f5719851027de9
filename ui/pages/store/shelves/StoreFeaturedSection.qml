import QtQuick
import Halvo

// The featured carousel of the store home: the section title, one card for the window's
// featured game (the picture with its logo or title and the previous arrow on the left, the
// game's texts, platforms, price and "Ver jogo" on the right, the next arrow over the panel's
// right edge) and the page dots below. It only shows featured_game; moves raise the carousel
// callbacks.
Item {
    id: section
    required property MainWindowState state
    // Untyped: as StorefrontPage it would make StorefrontPage.qml, which holds this file through its home, a cycle that Qt 6.4 refuses.
    property var page
    property real content_width: width
    readonly property var game: state.store.featured_game
    readonly property real media_width: content_width * 0.62
    readonly property real media_height: content_width * 0.62 * 9 * 0.0625
    readonly property real info_panel_width: Math.max(0, width - media_width)
    readonly property bool many: state.store.featured_count > 1
    // The arrows' circles: black at 0x90 alpha, 0xc0 under the pointer.
    readonly property color arrow_idle: Theme.alpha(Theme.shadow, 0x90 / 255)
    readonly property color arrow_hover: Theme.alpha(Theme.shadow, 0xc0 / 255)
    readonly property bool has_logo: logo_probe.source_width > 0
    readonly property bool has_banner: cover.image_width > 0
    // The screenshot grid's rows that fit in the info panel.
    readonly property int screenshot_rows: screenshots_slot.rows

    ImageProbe { id: logo_probe; source_image: section.game.logo_image }

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: section.width
        spacing: 10

        StoreSectionTitle {
            objectName: "featured_section_title"
            text: "DESTAQUES E RECOMENDADOS"
        }

        Rectangle {
            id: card
            objectName: "featured_card"
            width: section.width
            height: section.media_height
            color: Theme.hover
            border.width: 1
            border.color: Theme.border
            radius: 10
            clip: true

            Item {
                objectName: "featured_media"
                width: section.media_width
                height: section.media_height

                StoreGameCoverBox {
                    id: cover
                    objectName: "featured_cover"
                    readonly property int image_width: banner_probe.source_width
                    anchors.fill: parent
                    ImageProbe { id: banner_probe; source_image: section.game.banner_image }
                    image: section.game.banner_image
                    fallback_image: section.game.thumbnail_image
                    title: section.game.title || ""
                    title_font_size: 28
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.45; color: "transparent" }
                        GradientStop { position: 1.0; color: Theme.shadowAB8 }
                    }
                }
                HostLoader {
                    objectName: "featured_logo"
                    host: section
                    active: section.has_logo
                    x: 20
                    y: section.media_height - height - 20
                    width: section.media_width * 0.5
                    height: Math.min(section.media_height * 0.3, 90)
                    sourceComponent: ClippedImage {
                        readonly property StoreFeaturedSection featured: (parent as HostLoader).host as StoreFeaturedSection
                        objectName: "featured_logo_image"
                        image: featured.game.logo_image
                        fill_mode: RoundedImageItem.Fit
                        align_left: true
                    }
                }
                // The title at its natural size (never wrapped or elided), ending 18 px above
                // the banner's bottom edge.
                HostLoader {
                    objectName: "featured_title"
                    host: section
                    active: !section.has_logo && section.has_banner
                    x: 20
                    y: section.media_height - height - 18
                    sourceComponent: PlainText {
                        readonly property StoreFeaturedSection featured: (parent as HostLoader).host as StoreFeaturedSection
                        text: featured.game.title || ""
                        font.pixelSize: 30
                        font.weight: Font.Black
                        wrapMode: Text.NoWrap
                    }
                }
                MouseArea {
                    objectName: "featured_media_area"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.page.open_game(section.game)
                }
                HostLoader {
                    objectName: "featured_previous"
                    host: section
                    active: section.many
                    x: 10
                    y: (section.media_height - 36) / 2
                    sourceComponent: ButtonBase {
                        readonly property StoreFeaturedSection featured: (parent as HostLoader).host as StoreFeaturedSection
                        objectName: "featured_previous_button"
                        width: 36; height: 36; radius: 18
                        idleColor: featured.arrow_idle
                        hoverColor: featured.arrow_hover
                        onClicked: featured.state.store.raise_featured_previous()
                        SvgIcon { objectName: "featured_previous_icon"; x: 11; y: 11; width: 14; height: 14; svg: Icons.arrow_left; color: Theme.white }
                    }
                }
            }

            Rectangle {
                objectName: "featured_info_panel"
                x: section.media_width
                width: section.info_panel_width
                height: section.media_height
                color: Theme.hover

                Column {
                    x: 18; y: 18
                    width: Math.max(0, parent.width - 36)
                    spacing: 10
                    PlainText {
                        id: info_title
                        objectName: "featured_info_title"
                        width: parent.width
                        text: section.game.title || ""
                        font.pixelSize: 20
                        font.weight: Font.Black
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainText {
                        id: tagline
                        objectName: "featured_tagline"
                        width: parent.width
                        height: Math.min(implicitHeight, 50)
                        text: section.game.tagline || ""
                        color: Theme.light
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                    }
                    ImageProbe { id: shot_probe; source_image: section.game.screenshot_1_image }
                    HostLoader {
                        id: screenshots_slot
                        objectName: "featured_screenshots"
                        host: section
                        // The grid's rows that fit between the texts and the action row: the card
                        // keeps its height, so a short card shows one row or none rather than
                        // drawing the genres, the review line and the prices over each other.
                        readonly property real room: section.media_height - 36 - 10 - 32
                            - info_title.height - 10 - tagline.height - 10 - genres.height
                            - (review_line.visible ? 10 + review_line.height : 0)
                        readonly property real cell: (section.content_width * 0.38 - 42) * 0.5 * 9 / 16
                        readonly property int rows: room >= 2 * cell + 6 + 10 ? 2 : room >= cell + 10 ? 1 : 0
                        active: shot_probe.source_width > 0 && rows > 0
                        visible: active
                        width: parent.width
                        height: item ? (item as Item).implicitHeight : 0
                        sourceComponent: StoreFeaturedScreenshotGrid {
                            readonly property StoreFeaturedSection featured: (parent as HostLoader).host as StoreFeaturedSection
                            rows: featured.screenshot_rows
                            game: featured.game
                            content_width: featured.content_width
                        }
                    }
                    PlainText {
                        id: genres
                        objectName: "featured_genres"
                        width: parent.width
                        text: section.game.genres_text || ""
                        color: Theme.blueLight
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainText {
                        id: review_line
                        objectName: "featured_review_line"
                        visible: (section.game.review_summary || "") !== ""
                        width: parent.width
                        text: "Avaliações: " + (section.game.review_summary || "")
                        color: Theme.idle
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                Item {
                    objectName: "featured_action_row"
                    x: 18
                    y: section.media_height - 18 - 32
                    width: Math.max(0, parent.width - 36)
                    height: 32
                    Row {
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        StorePlatformIcons {
                            anchors.verticalCenter: parent.verticalCenter
                            supports_windows: section.game.supports_windows === true
                            supports_linux: section.game.supports_linux === true
                        }
                        StorePriceTag {
                            anchors.verticalCenter: parent.verticalCenter
                            game: section.game
                            large: true
                            alignment: Qt.AlignLeft
                            width: implicitWidth
                        }
                    }
                    ButtonBase {
                        objectName: "featured_view_button"
                        x: Math.max(0, parent.width - 96)
                        width: 96; height: 32; radius: 5
                        idleColor: Theme.blueSelection
                        hoverColor: Theme.blue
                        onClicked: section.page.open_game(section.game)
                        PlainText {
                            objectName: "featured_view_label"
                            anchors.centerIn: parent
                            text: "Ver jogo"
                            font.pixelSize: 12
                            font.weight: Font.ExtraBold
                        }
                    }
                }

                HostLoader {
                    objectName: "featured_next"
                    host: section
                    active: section.many
                    x: parent.width - 46
                    y: (section.media_height - 36) / 2
                    sourceComponent: ButtonBase {
                        readonly property StoreFeaturedSection featured: (parent as HostLoader).host as StoreFeaturedSection
                        objectName: "featured_next_button"
                        width: 36; height: 36; radius: 18
                        idleColor: featured.arrow_idle
                        hoverColor: featured.arrow_hover
                        onClicked: featured.state.store.raise_featured_next()
                        SvgIcon { objectName: "featured_next_icon"; x: 11; y: 11; width: 14; height: 14; svg: Icons.arrow_right; color: Theme.white }
                    }
                }
            }

            // The picture and the panel stop at the card's rounded corners; its border on top.
            StoreRoundedCut {
                objectName: "featured_card_cut"
                anchors.fill: parent
                radius: card.radius
                border_color: card.border.color
            }
        }

        Row {
            objectName: "featured_dots"
            visible: section.many
            spacing: 6
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: section.many ? section.state.store.featured_count : 0
                delegate: ButtonBase {
                    required property int index
                    readonly property StoreAreaState store_state: section.state.store
                    objectName: "featured_dot_" + index
                    width: index === store_state.featured_index ? 24 : 12
                    height: 6
                    radius: 3
                    idleColor: index === store_state.featured_index ? Theme.blue : Theme.pressed
                    Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.Linear } }
                    onClicked: store_state.raise_featured_select(index)
                }
            }
        }
    }
}
