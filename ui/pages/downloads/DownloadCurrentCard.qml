import QtQuick
import QtQuick.Layouts
import Halvo

// "EM ANDAMENTO": the running or paused download with its game, its own phase lines, "CANCELAR"
// (one click, no confirmation), the progress bar (amber while paused), the percentage and the
// byte counts with the time left or the paused mark.
ColumnLayout {
    id: section
    // The downloads page (its texts, flags and callbacks).
    // Untyped: as DownloadsPage it would make DownloadsPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page

    readonly property bool paused: page ? page.download_paused : false
    readonly property real raw_progress: page && page.state ? page.state.library.download_progress : 0
    // Bar and percentage use the progress clamped to 0..1; not a number counts as 0.
    readonly property real progress: isNaN(raw_progress) ? 0 : Math.max(0, Math.min(1, raw_progress))
    readonly property string percent_text: Math.floor(progress * 100 + 0.5) + "% concluído"
    readonly property string bytes_text: {
        if (!page) return "0 B / 0 B"
        const base = page.bytes_done_text + " / " + page.bytes_total_text
        if (paused) return base + " • Pausado"
        return page.time_left_text !== "" ? base + " • " + page.time_left_text : base
    }

    spacing: 12

    PlainText {
        objectName: "current_download_heading"
        Layout.fillWidth: true
        text: "EM ANDAMENTO"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        color: Theme.idle
    }

    Rectangle {
        id: card
        objectName: "current_download_box"
        Layout.fillWidth: true
        Layout.preferredHeight: inner.implicitHeight + 40
        color: Theme.hover
        border.width: 1
        border.color: Theme.borderStrong
        radius: 8

        ColumnLayout {
            id: inner
            x: 20
            y: 20
            width: card.width - 40
            spacing: 16

            RowLayout {
                objectName: "current_download_top_row"
                Layout.fillWidth: true
                spacing: 0

                RowLayout {
                    spacing: 14
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop

                    Rectangle {
                        objectName: "current_download_icon_tile"
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        Layout.alignment: Qt.AlignTop
                        color: Theme.line
                        border.width: 1
                        border.color: Theme.borderStrong
                        radius: 6
                        SvgIcon {
                            objectName: "current_download_icon"
                            x: 12; y: 12; width: 24; height: 24
                            svg: Icons.gamepad
                            color: Theme.blueLight
                        }
                    }

                    ColumnLayout {
                        objectName: "current_download_info"
                        spacing: 4
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        PlainText {
                            objectName: "current_download_title"
                            Layout.fillWidth: true
                            text: section.page ? section.page.game_title_text : ""
                            font.pixelSize: 17
                            font.weight: Font.ExtraBold
                            color: Theme.white
                            elide: Text.ElideRight
                        }
                        PlainText {
                            objectName: "current_download_status"
                            Layout.fillWidth: true
                            text: section.page ? section.page.status_title_text : ""
                            font.pixelSize: 12
                            color: Theme.blueLight
                            elide: Text.ElideRight
                        }
                        HostLoader {
                            objectName: "current_download_message_slot"
                            host: section
                            active: section.page ? section.page.status_message_text !== "" : false
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                            sourceComponent: PlainText {
                                readonly property DownloadCurrentCard download_current_card: (parent as HostLoader).host as DownloadCurrentCard
                                objectName: "current_download_message"
                                text: download_current_card.page.status_message_text
                                font.pixelSize: 11
                                color: Theme.muted
                                elide: Text.ElideRight
                            }
                        }
                    }
                }

                ButtonBase {
                    id: cancel
                    objectName: "current_download_cancel"
                    Layout.preferredWidth: cancelLabel.implicitWidth + 40
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignVCenter
                    radius: 4
                    border.width: 1
                    border.color: hovered ? Theme.redA87 : Theme.borderStrong
                    idleColor: Theme.hover
                    hoverColor: Theme.redA21
                    pressedColor: hoverColor
                    fade: 120
                    Accessible.role: Accessible.Button
                    Accessible.name: "CANCELAR"
                    onClicked: section.page.cancel_download()

                    SvgIcon {
                        objectName: "current_download_cancel_icon"
                        x: 12; y: 11; width: 10; height: 10
                        svg: Icons.close
                        color: cancel.hovered ? Theme.red : Theme.idle
                    }
                    PlainText {
                        id: cancelLabel
                        objectName: "current_download_cancel_label"
                        x: 28
                        height: 32
                        text: "CANCELAR"
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: cancel.hovered ? Theme.red : Theme.idle
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            ColumnLayout {
                objectName: "current_download_progress_block"
                Layout.fillWidth: true
                spacing: 8

                Rectangle {
                    id: track
                    objectName: "current_download_track"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 8
                    color: Theme.line
                    radius: 4
                    clip: true
                    Rectangle {
                        objectName: "current_download_fill"
                        width: track.width * section.progress
                        height: 8
                        radius: 4
                        color: section.paused ? Theme.amber : Theme.blueDark
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainText {
                        objectName: "current_download_percent"
                        text: section.percent_text
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.light
                    }
                    Item { Layout.fillWidth: true }
                    PlainText {
                        objectName: "current_download_bytes"
                        text: section.bytes_text
                        font.pixelSize: 12
                        color: Theme.idle
                    }
                }
            }
        }
    }
}
