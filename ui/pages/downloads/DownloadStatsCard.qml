import QtQuick
import QtQuick.Layouts
import Halvo

// The downloads page's header card: the download icon, "GERENCIADOR DE DOWNLOADS" with the
// state line and the page's pause/resume button, then network rate (with the peak note), disk
// rate, total progress and time left. Text only; every value follows the main window.
Rectangle {
    id: card
    // The downloads page (its texts, flags and callbacks).
    // Untyped: as DownloadsPage it would make DownloadsPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page

    readonly property bool active: page ? page.download_active : false
    readonly property bool paused: page ? page.download_paused : false
    readonly property bool present: active || paused

    readonly property string state_text: active ? "Download e instalação em andamento"
                                                : paused ? "Download pausado" : "Todos os jogos estão atualizados"
    readonly property string network_value: active ? page.network_rate_text : "0 B/s"
    readonly property string disk_value: active ? page.disk_rate_text : "0 B/s"
    readonly property string progress_value: present ? page.bytes_done_text + " de " + page.bytes_total_text : "0 B / 0 B"
    readonly property string time_value: paused ? "Pausado"
                                                : active ? (page.time_left_text !== "" ? page.time_left_text : "Calculando...")
                                                         : "--"

    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 8
    implicitWidth: content.implicitWidth + 40
    // The narrowest the card can be without cutting a text: the wider of the header row (tile,
    // titles and the pause button) and the statistics row at their natural widths, plus the
    // padding. Values do not elide, so a long one widens it.
    readonly property real minimum_width: 40 + Math.max(
        36 + 12 + Math.max(title.implicitWidth, state_line.implicitWidth) + pause_slot.Layout.preferredWidth,
        network_column.natural_width + disk_column.natural_width + progress_column.natural_width
            + time_column.natural_width + 3 * 1 + 6 * stats.spacing)
    implicitHeight: content.implicitHeight + 40

    ColumnLayout {
        id: content
        objectName: "download_stats_content"
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16

        RowLayout {
            id: header
            objectName: "download_stats_header"
            Layout.fillWidth: true
            spacing: 0

            RowLayout {
                objectName: "download_stats_header_left"
                spacing: 12
                Layout.fillHeight: true

                Rectangle {
                    objectName: "download_stats_icon_tile"
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    Layout.alignment: Qt.AlignVCenter
                    color: Theme.blueDarkA26
                    border.width: 1
                    border.color: Theme.blueA66
                    radius: 6
                    SvgIcon {
                        objectName: "download_stats_icon"
                        x: 9; y: 9; width: 18; height: 18
                        svg: Icons.download
                        color: Theme.blueLight
                    }
                }

                ColumnLayout {
                    objectName: "download_stats_titles"
                    spacing: 2
                    Layout.alignment: Qt.AlignVCenter
                    PlainText {
                        id: title
                        objectName: "download_stats_title"
                        text: "GERENCIADOR DE DOWNLOADS"
                        font.pixelSize: 16
                        font.weight: Font.Black
                        font.letterSpacing: 0.5
                        color: Theme.white
                    }
                    PlainText {
                        id: state_line
                        objectName: "download_stats_state"
                        text: card.state_text
                        font.pixelSize: 12
                        color: card.active ? Theme.blueLight : Theme.idle
                    }
                }
            }

            Item { Layout.fillWidth: true }

            HostLoader {
                id: pause_slot
                objectName: "download_pause_slot"
                host: card
                active: card.present
                visible: active
                Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: DownloadPauseButton {
                    readonly property DownloadStatsCard download_stats_card: (parent as HostLoader).host as DownloadStatsCard
                    objectName: "download_pause_button"
                    paused: download_stats_card.paused
                    onClicked: download_stats_card.page.toggle_download_pause()
                }
            }
        }

        Rectangle {
            objectName: "download_stats_divider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.line
        }

        // A plain row rather than a layout: each column's width is set here, so the spare width
        // is shared out in the same pass as the row's width changes.
        Row {
            id: stats
            objectName: "download_stats_row"
            Layout.fillWidth: true
            Layout.preferredHeight: height
            height: Math.max(network_column.implicitHeight, disk_column.implicitHeight,
                             progress_column.implicitHeight, time_column.implicitHeight)
            spacing: 24
            // The width left after the columns' own widths, the separators and the spacings,
            // given to the four columns in equal shares.
            readonly property real share: Math.max(0, (width - 3 - 6 * spacing
                - network_column.natural_width - disk_column.natural_width
                - progress_column.natural_width - time_column.natural_width) / 4)

            ColumnLayout {
                id: network_column
                objectName: "download_stat_network"
                readonly property real natural_width: Math.max(networkLabel.implicitWidth, networkRow.implicitWidth)
                spacing: 4
                width: natural_width + stats.share
                height: stats.height
                PlainText {
                    id: networkLabel
                    objectName: "download_stat_network_label"
                    text: "TAXA DE REDE"
                    font.pixelSize: 10; font.weight: Font.Bold; color: Theme.muted
                }
                RowLayout {
                    id: networkRow
                    objectName: "download_stat_network_value_row"
                    spacing: 6
                    PlainText {
                        objectName: "download_stat_network_value"
                        text: card.network_value
                        font.pixelSize: 18; font.weight: Font.Black
                        color: card.active ? Theme.blueLight : Theme.light
                    }
                    HostLoader {
                        objectName: "peak_rate_slot"
                        host: card
                        active: card.present && card.page.peak_rate_text !== "0 B/s" && card.page.peak_rate_text !== ""
                        visible: active
                        Layout.fillHeight: true
                        Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                        sourceComponent: DownloadPeakRateNote {
                            readonly property DownloadStatsCard download_stats_card: (parent as HostLoader).host as DownloadStatsCard
                            objectName: "peak_rate_note"
                            rate_text: download_stats_card.page.peak_rate_text
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            Rectangle { objectName: "download_stats_separator_1"; width: 1; height: stats.height; color: Theme.line }

            ColumnLayout {
                id: disk_column
                objectName: "download_stat_disk"
                readonly property real natural_width: Math.max(diskLabel.implicitWidth, diskValue.implicitWidth)
                spacing: 4
                width: natural_width + stats.share
                height: stats.height
                PlainText {
                    id: diskLabel
                    objectName: "download_stat_disk_label"
                    text: "TAXA DE DISCO"
                    font.pixelSize: 10; font.weight: Font.Bold; color: Theme.muted
                }
                PlainText {
                    id: diskValue
                    objectName: "download_stat_disk_value"
                    text: card.disk_value
                    font.pixelSize: 18; font.weight: Font.Black; color: Theme.light
                }
            }

            Rectangle { objectName: "download_stats_separator_2"; width: 1; height: stats.height; color: Theme.line }

            ColumnLayout {
                id: progress_column
                objectName: "download_stat_progress"
                readonly property real natural_width: Math.max(progressLabel.implicitWidth, progressValue.implicitWidth)
                spacing: 4
                width: natural_width + stats.share
                height: stats.height
                PlainText {
                    id: progressLabel
                    objectName: "download_stat_progress_label"
                    text: "PROGRESSO TOTAL"
                    font.pixelSize: 10; font.weight: Font.Bold; color: Theme.muted
                }
                PlainText {
                    id: progressValue
                    objectName: "download_stat_progress_value"
                    text: card.progress_value
                    font.pixelSize: 18; font.weight: Font.Black; color: Theme.light
                }
            }

            Rectangle { objectName: "download_stats_separator_3"; width: 1; height: stats.height; color: Theme.line }

            ColumnLayout {
                id: time_column
                objectName: "download_stat_time"
                readonly property real natural_width: Math.max(timeLabel.implicitWidth, timeValue.implicitWidth)
                spacing: 4
                width: natural_width + stats.share
                height: stats.height
                PlainText {
                    id: timeLabel
                    objectName: "download_stat_time_label"
                    text: "TEMPO RESTANTE"
                    font.pixelSize: 10; font.weight: Font.Bold; color: Theme.muted
                }
                PlainText {
                    id: timeValue
                    objectName: "download_stat_time_value"
                    text: card.time_value
                    font.pixelSize: 18; font.weight: Font.Black
                    color: card.paused ? Theme.amber : Theme.light
                }
            }
        }
    }
}
