import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The main window's downloads page: the statistics card, then the current download or the empty
// state, the queue and the recently completed downloads, in one scrolling column. It shows the
// main window's download figures with empty rates and sizes as zero texts, and forwards its
// sections' actions to the main window callbacks. Loaded afresh on every visit (scrolled to the
// top, fading in).
Item {
    id: downloads
    // The main window's state object.
    required property MainWindowState state
    property real window_width: width

    readonly property bool download_active: state.library.download_active
    readonly property bool download_paused: state.library.download_paused
    readonly property bool download_present: download_active || download_paused
    readonly property int queue_count: state.library.download_queue_count
    readonly property int completed_count: state.library.completed_download_count

    readonly property string network_rate_text: zero(state.library.download_network_rate, "0 B/s")
    readonly property string disk_rate_text: zero(state.library.download_disk_rate, "0 B/s")
    readonly property string peak_rate_text: zero(state.library.download_peak_rate, "0 B/s")
    readonly property string bytes_done_text: zero(state.library.download_bytes_done, "0 B")
    readonly property string bytes_total_text: zero(state.library.download_bytes_total, "0 B")
    readonly property string game_title_text: state.library.download_game_name
    // The download's own phase lines (not the selected game's panel).
    readonly property string status_title_text: state.library.download_status_text
    readonly property string status_message_text: state.library.download_status_message
    readonly property string time_left_text: state.library.download_time_left

    readonly property real side_margin: window_width > 1280 ? Math.max(24, (window_width - 1280) / 2) : 24
    // The narrowest the column's sections can be without cutting their content: texts that do
    // not elide keep their natural width. A wider need than the window scrolls sideways.
    readonly property real content_minimum_width: Math.max(
        stats_card.minimum_width,
        empty_slot.item ? (empty_slot.item as Item).implicitWidth : 0,
        queue_slot.item ? (queue_slot.item as Item).implicitWidth : 0,
        completed_slot.item ? (completed_slot.item as Item).implicitWidth : 0)
    // The column's sections measure their texts lazily while the column lays them out, so the
    // width is written once the current change has settled rather than inside it.
    property real viewport_width: width
    Binding on viewport_width {
        value: Math.max(scroll.availableWidth, downloads.content_minimum_width + 2 * downloads.side_margin)
        delayed: true
    }

    function zero(text, fallback) { return text === "" ? fallback : text }

    function toggle_download_pause() { state.library.raise_toggle_download_pause() }
    function cancel_download() { state.library.raise_cancel_download() }
    function start_download(game_id) { state.library.raise_start_download(game_id) }
    // The page goes away with the page change; the window's state stays reachable.
    function play_game(game_id) {
        const s = state
        s.library.raise_select_game(game_id)
        s.current_page = Page.Library
        s.library.raise_play_game()
    }
    function open_library() { state.current_page = Page.Library }

    // Fades in once, from 0, when created.
    NumberAnimation on opacity {
        objectName: "downloads_page_fade"
        from: 0
        to: 1
        duration: 160
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        objectName: "downloads_page_background"
        anchors.fill: parent
        color: Theme.bar
    }

    Controls.ScrollView {
        id: scroll
        objectName: "downloads_scroll"
        anchors.fill: parent
        clip: true
        contentWidth: downloads.viewport_width
        contentHeight: column.implicitHeight + 56

        Item {
            objectName: "downloads_viewport"
            width: downloads.viewport_width
            height: Math.max(scroll.availableHeight, scroll.contentHeight)

            ColumnLayout {
                id: column
                objectName: "downloads_column"
                x: downloads.side_margin
                y: 24
                width: parent.width - 2 * downloads.side_margin
                spacing: 24

                DownloadStatsCard {
                    id: stats_card
                    objectName: "download_stats_card"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    page: downloads
                }

                HostLoader {
                    objectName: "current_download_slot"
                    host: downloads
                    active: downloads.download_present
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                    sourceComponent: DownloadCurrentCard {
                        readonly property DownloadsPage downloads_page: (parent as HostLoader).host as DownloadsPage
                        objectName: "current_download_card"
                        page: downloads_page
                    }
                }

                HostLoader {
                    id: empty_slot
                    objectName: "downloads_empty_slot"
                    host: downloads
                    active: !downloads.download_active && !downloads.download_paused && downloads.queue_count === 0
                    visible: active
                    Layout.fillWidth: true
                    Layout.minimumHeight: 180
                    Layout.maximumHeight: 180
                    sourceComponent: DownloadsEmptyState {
                        readonly property DownloadsPage downloads_page: (parent as HostLoader).host as DownloadsPage
                        objectName: "downloads_empty_state"
                        page: downloads_page
                    }
                }

                HostLoader {
                    id: queue_slot
                    objectName: "download_queue_slot"
                    host: downloads
                    active: downloads.queue_count > 0
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                    sourceComponent: DownloadSection {
                        readonly property DownloadsPage downloads_page: (parent as HostLoader).host as DownloadsPage
                        objectName: "download_queue_section"
                        page: downloads_page
                    }
                }

                HostLoader {
                    id: completed_slot
                    objectName: "completed_downloads_slot"
                    host: downloads
                    active: downloads.completed_count > 0
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                    sourceComponent: DownloadSection {
                        readonly property DownloadsPage downloads_page: (parent as HostLoader).host as DownloadsPage
                        objectName: "completed_downloads_section"
                        page: downloads_page
                        completed: true
                    }
                }
            }
        }
    }
}
