import QtQuick
import QtQuick.Layouts
import Halvo

// The download status pill of the bottom bar: "GERENCIAR DOWNLOADS" when idle, the running or
// paused download (name, percentage, speed) with a fill and a line growing with progress.
// A click raises downloads_clicked().
Item {
    id: pill
    property bool downloads_page_open: false
    property bool download_active: false
    property bool download_paused: false
    property real download_progress: 0
    property string download_network_rate: ""
    property string download_game_name: ""
    // The width of the bar's middle cell; the pill is centred in it and at least 320 wide.
    property real cell_width: 320
    signal downloads_clicked()

    readonly property bool busy: download_active || download_paused
    readonly property real preferred_width: inner.implicitWidth + 32
    readonly property real pill_width: Math.max(320, Math.min(cell_width, preferred_width))
    readonly property real progress_width: pill_width * Math.max(0, Math.min(1, download_progress))
    readonly property bool hovered: area.containsMouse

    // "• 42%": the progress in percent, rounded half away from zero, not limited.
    function percent_text(p) {
        const v = p * 100
        const r = v < 0 ? -Math.round(-v) : Math.round(v)
        return "• " + r + "%"
    }

    implicitWidth: pill_width
    implicitHeight: 36

    Rectangle {
        id: body
        objectName: "download_pill"
        x: Math.max(0, (pill.cell_width - pill.pill_width) / 2)
        width: pill.pill_width
        height: 36
        radius: 6
        clip: true  // a long name is cut at the pill's edge
        border.width: 1
        border.color: pill.busy ? Theme.alpha(Theme.blueDark, 135 / 255)
                    : pill.downloads_page_open ? Theme.blueA87 : Theme.border
        color: pill.downloads_page_open || pill.hovered ? Theme.line : Theme.bar
        Behavior on color { ColorAnimation { duration: Theme.barFade; easing.type: Easing.Linear } }

        // The fill grows from the left inside the pill's rounded outline: a rounded rectangle
        // of the pill's size, cut at the progress width.
        HostLoader {
            objectName: "download_fill_slot"
            host: pill
            active: pill.busy
            sourceComponent: Item {
                id: download_fill
                readonly property DownloadBar download_bar: (parent as HostLoader).host as DownloadBar
                objectName: "download_fill"
                readonly property color fill: download_bar.download_paused ? Theme.alpha(Theme.amber, 33 / 255)
                                                                    : Theme.alpha(Theme.blueDark, 51 / 255)
                width: download_bar.progress_width
                height: 36
                clip: true
                Rectangle {
                    width: download_fill.download_bar.pill_width
                    height: 36
                    radius: 6
                    color: parent.fill
                }
            }
        }

        PointerArea {
            id: area
            objectName: "download_pill_area"
            onClicked: pill.downloads_clicked()
        }

        RowLayout {
            id: inner
            objectName: "download_inner"
            x: Math.max(16, (body.width - implicitWidth) / 2)
            height: 36
            spacing: 10

            SvgIcon {
                objectName: "download_icon"
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignVCenter
                svg: Icons.download
                color: pill.download_paused ? Theme.amber : pill.download_active ? Theme.blueLight
                     : pill.hovered ? Theme.white : Theme.idle
            }
            HostLoader {
                objectName: "download_status_row_slot"
                host: pill
                active: pill.busy
                visible: active
                Layout.preferredHeight: 36
                sourceComponent: RowLayout {
                    id: download_status_row
                    readonly property DownloadBar download_bar: (parent as HostLoader).host as DownloadBar
                    objectName: "download_status_row"
                    height: 36
                    spacing: 8
                    PlainText {
                        objectName: "download_status_text"
                        Layout.preferredHeight: 36
                        verticalAlignment: Text.AlignVCenter
                        text: (download_status_row.download_bar.download_paused ? "PAUSADO: " : "BAIXANDO: ") + download_status_row.download_bar.download_game_name
                        color: download_status_row.download_bar.download_paused ? Theme.amber : Theme.blueLight
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                    }
                    PlainText {
                        objectName: "download_percent_text"
                        Layout.preferredHeight: 36
                        verticalAlignment: Text.AlignVCenter
                        text: download_status_row.download_bar.percent_text(download_status_row.download_bar.download_progress)
                        color: Theme.white
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                    }
                    HostLoader {
                        objectName: "download_speed_slot"
                        host: download_status_row.download_bar
                        active: download_status_row.download_bar.download_active && download_status_row.download_bar.download_network_rate !== ""
                        visible: active
                        Layout.preferredHeight: 36
                        sourceComponent: PlainText {
                            readonly property DownloadBar download_bar: (parent as HostLoader).host as DownloadBar
                            objectName: "download_speed_text"
                            height: 36
                            verticalAlignment: Text.AlignVCenter
                            text: "(" + download_bar.download_network_rate + ")"
                            color: Theme.idle
                            font.pixelSize: 10
                        }
                    }
                }
            }
            HostLoader {
                objectName: "manage_downloads_slot"
                host: pill
                active: !pill.busy
                visible: active
                Layout.preferredHeight: 36
                sourceComponent: PlainText {
                    readonly property DownloadBar download_bar: (parent as HostLoader).host as DownloadBar
                    objectName: "manage_downloads_label"
                    height: 36
                    verticalAlignment: Text.AlignVCenter
                    text: "GERENCIAR DOWNLOADS"
                    color: download_bar.hovered ? Theme.white : Theme.idle
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 0.6
                }
            }
        }

        HostLoader {
            objectName: "download_line_slot"
            host: pill
            active: pill.busy
            sourceComponent: Item {
                id: line
                readonly property DownloadBar download_bar: (parent as HostLoader).host as DownloadBar
                objectName: "download_line"
                readonly property color color: download_bar.download_paused ? Theme.amber : Theme.blue
                y: 34
                width: download_bar.progress_width
                height: 2
                clip: true
                Rectangle { x: 0; y: -34; width: line.download_bar.pill_width; height: 36; radius: 6; color: "transparent"
                    Rectangle { x: 0; y: 34; width: parent.width; height: 2; color: line.color } }
            }
        }
    }
}
