import QtQuick
import Halvo

// The store game page's media and summary row: the 16:9 media frame (the selected picture, the
// trailer panel) over the thumbnail strip, beside the capsule, tagline, facts and the genre and
// tag lines. The two columns keep their exact (fractional) widths.
Item {
    id: media_row

    // The main window's state.
    required property MainWindowState state
    // The storefront: the selected media picture. The game page's, so it can be null.
    required property StorefrontPage page
    // The game's record: a property map whose keys are its fields, so typed as var.
    required property var game
    required property real main_column_width
    required property real side_column_width
    required property real media_height
    required property real capsule_height
    required property bool show_trailer

    height: Math.max(media_row.media_height + 72, summary.height)

    Item {
        objectName: "store_game_media_column"
        width: media_row.main_column_width
        height: media_row.media_height + 72

        Rectangle {
            objectName: "store_game_media_frame"
            width: media_row.main_column_width
            height: media_row.media_height
            color: Theme.backdrop
            radius: 8
            StoreGameCoverBox {
                objectName: "store_game_media_image"
                anchors.fill: parent
                image: media_row.page ? media_row.page.store_media_image : undefined
                title: media_row.game.title
                title_font_size: 26
                corner_radius: 8
            }
            HostLoader {
                objectName: "store_trailer_overlay"
                host: media_row
                active: media_row.show_trailer
                sourceComponent: StoreTrailerOverlay {
                    readonly property StoreGameMediaRow media_row_host: (parent as HostLoader).host as StoreGameMediaRow
                    radius: 8
                    state: media_row_host.state
                    watch_url: media_row_host.game.trailer_watch_url
                    media_width: media_row_host.main_column_width
                    media_height: media_row_host.media_height
                }
            }
        }
        Row {
            objectName: "store_game_thumbnails"
            y: media_row.media_height + 8
            width: media_row.main_column_width
            height: 64
            spacing: 8
            HostLoader {
                objectName: "store_trailer_tile"
                host: media_row
                active: media_row.game.trailer_youtube_id !== ""
                visible: active
                sourceComponent: StoreTrailerTile {
                    readonly property StoreGameMediaRow media_row_host: (parent as HostLoader).host as StoreGameMediaRow
                    state: media_row_host.state
                    image: media_row_host.game.trailer_image
                }
            }
            Repeater {
                objectName: "store_screenshot_tiles"
                model: Math.max(0, media_row.game.screenshot_count)
                delegate: StoreScreenshotTile {
                    objectName: "store_screenshot_tile_" + index
                    state: media_row.state
                    // There are four screenshot pictures; any further tile shows the last.
                    image: media_row.game["screenshot_" + Math.min(index + 1, 4) + "_image"]
                }
            }
        }
    }

    Column {
        id: summary
        objectName: "store_game_summary"
        x: media_row.main_column_width + 20
        width: media_row.side_column_width
        spacing: 10

        StoreGameCoverBox {
            objectName: "store_game_capsule"
            width: media_row.side_column_width
            height: media_row.capsule_height
            image: media_row.game.banner_image
            fallback_image: media_row.game.thumbnail_image
            title: media_row.game.title
            corner_radius: 8
        }
        PlainText {
            objectName: "store_game_tagline"
            width: media_row.side_column_width
            text: media_row.game.tagline
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: Theme.light
        }
        Column {
            objectName: "store_game_info_list"
            width: media_row.side_column_width
            spacing: 5
            StoreInfoField {
                objectName: "store_game_reviews_field"
                width: media_row.side_column_width
                height: implicitHeight
                label: "AVALIAÇÕES"
                value: media_row.game.review_summary !== "" ? media_row.game.review_summary
                                                           : "Sem avaliações ainda"
                highlight: true
            }
            StoreInfoField {
                objectName: "store_game_release_field"
                visible: media_row.game.release_date !== ""
                width: media_row.side_column_width
                height: implicitHeight
                label: "LANÇAMENTO"
                value: media_row.game.release_date + (media_row.game.coming_soon ? " (em breve)" : "")
            }
            StoreInfoField {
                objectName: "store_game_developer_field"
                visible: media_row.game.developer !== ""
                width: media_row.side_column_width
                height: implicitHeight
                label: "DESENVOLVEDOR"
                value: media_row.game.developer
                highlight: true
            }
            StoreInfoField {
                objectName: "store_game_publisher_field"
                visible: media_row.game.publisher !== ""
                width: media_row.side_column_width
                height: implicitHeight
                label: "DISTRIBUIDORA"
                value: media_row.game.publisher
                highlight: true
            }
        }
        PlainText {
            objectName: "store_game_genres"
            visible: media_row.game.genres_text !== ""
            width: media_row.side_column_width
            text: media_row.game.genres_text
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.blueLight
        }
        PlainText {
            objectName: "store_game_tags"
            visible: media_row.game.tags !== ""
            width: media_row.side_column_width
            text: media_row.game.tags
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.idle
        }
    }
}
