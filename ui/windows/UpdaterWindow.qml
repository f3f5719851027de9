import QtQuick
import QtQuick.Layouts
import Halvo

// The self-update window: a header with the logo, the wordmark, the badge and the close button;
// the hero with the logo, the heading and the status line; then either the progress bar with its
// label, its percentage and the note, or the failure block with "TENTAR NOVAMENTE" and "ABRIR LAUNCHER".
// 520 x 330, frameless, moved from its header.
FramedWindow {
    id: root
    required property UpdaterWindowState state

    title: "Atualização do HalvoLauncher"
    width: 520; height: 330
    minimumWidth: 520; maximumWidth: 520
    minimumHeight: 330; maximumHeight: 330

    // The accent strip runs along the whole top edge; no title bar, no border over the content.
    name: "updater"
    titled: false
    frame_border_color: Theme.border
    accent_over_content: false
    accent_inset: false
    border_over_content: false

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Header, hero and the progress or failure block; the hero sits midway between the
        // header and the block.
        ColumnLayout {
            objectName: "updater_column"
            x: 24; width: parent.width - 48
            y: 24; height: parent.height - 48
            spacing: 14

            // The header; it and the margin above it move the window.
            WindowTitleBar {
                id: header
                objectName: "updater_header"
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                Layout.minimumHeight: 28; Layout.maximumHeight: 28
                implicitHeight: 28
                color: "transparent"
                badge: false
                drag_name: ""
                drag_x: -24; drag_y: -24
                drag_width: width + 48; drag_height: 24 + 28
                show_minimize: false
                buttons_right: 0
                buttons_y: 0
                fade: 100
                buttons.button_width: 26
                buttons.button_height: 26
                buttons.icon_x: 7.5
                buttons.icon_y: 7.5
                buttons.close_name: "updater_close"
                buttons.close_icon_name: "updater_close_icon"
                onClose: root.state.raise_open_launcher()
                Row {
                    spacing: 8
                    HalvoLogo {
                        objectName: "updater_header_logo"
                        y: 3
                        width: 22; height: 22; letterSize: 13
                        Accessible.role: Accessible.Graphic
                        Accessible.name: ""
                    }
                    PlainText {
                        objectName: "updater_header_title"
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                        text: "HALVOLAUNCHER"
                        color: Theme.blueLight
                        font.pixelSize: 13; font.weight: 800
                        font.letterSpacing: 1
                    }
                    Rectangle {
                        objectName: "updater_badge"
                        y: 0
                        height: 20; radius: 4
                        width: badge_text.implicitWidth + 12
                        color: Theme.line
                        border.width: 1; border.color: Theme.borderStrong
                        PlainText {
                            id: badge_text
                            objectName: "updater_badge_text"
                            x: 6; height: 20
                            verticalAlignment: Text.AlignVCenter
                            text: root.state.new_version === "" ? "ATUALIZAÇÃO" : "VERSÃO " + root.state.new_version
                            color: Theme.idle
                            font.pixelSize: 10; font.weight: 700
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true }

            Column {
                id: hero
                objectName: "updater_hero"
                Layout.fillWidth: true
                spacing: 6
                HalvoLogo {
                    objectName: "updater_hero_logo"
                    x: 0
                    width: 60; height: 60; radius: 14; letterSize: 32
                    Accessible.role: Accessible.Graphic
                    Accessible.name: ""
                }
                PlainText {
                    objectName: "updater_heading"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.state.heading
                    font.pixelSize: 19; font.weight: 800
                    wrapMode: Text.NoWrap
                }
                PlainText {
                    objectName: "updater_status"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.state.status_text
                    color: Theme.idle
                    font.pixelSize: 12
                    wrapMode: Text.NoWrap
                }
            }

            Item { Layout.fillHeight: true }

            HostLoader {
                objectName: "updater_block_slot"
                host: root
                Layout.fillWidth: true
                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                sourceComponent: root.state.failed ? failure_block : progress_block
            }
        }
    }

    Component {
        id: progress_block
        Column {
            objectName: "updater_progress_block"
            id: progress_column
            // Made by the block slot: the window's state is read through it.
            readonly property UpdaterWindowState updater: ((parent as HostLoader).host as UpdaterWindow).state
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(progress_label.implicitHeight, percent.implicitHeight)
                PlainText {
                    id: progress_label
                    objectName: "updater_progress_label"
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: "Progresso do download"
                    color: Theme.muted
                    font.pixelSize: 11; font.weight: 600
                }
                PlainText {
                    id: percent
                    objectName: "updater_percent"
                    anchors.right: parent.right
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    // Rounded half away from zero, not clamped.
                    text: (progress_column.updater.progress < 0
                           ? -Math.round(-progress_column.updater.progress * 100)
                           : Math.round(progress_column.updater.progress * 100)) + "%"
                    color: Theme.blueLight
                    font.pixelSize: 12; font.weight: 700
                }
            }
            Rectangle {
                objectName: "updater_bar"
                width: parent.width; height: 8; radius: 4
                color: Theme.hover
                border.width: 1; border.color: Theme.borderStrong
                clip: true
                Rectangle {
                    objectName: "updater_bar_fill"
                    height: parent.height; radius: 4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.blueDark }
                        GradientStop { position: 1; color: Theme.blue }
                    }
                    width: parent.width * Math.max(0, Math.min(1, progress_column.updater.progress))
                    Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
                }
            }
            PlainText {
                objectName: "updater_note"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: progress_column.updater.note_text
                color: Theme.muted
                font.pixelSize: 11
                wrapMode: Text.NoWrap
            }
        }
    }

    Component {
        id: failure_block
        Column {
            objectName: "updater_failure_block"
            id: failure_column
            readonly property UpdaterWindowState updater: ((parent as HostLoader).host as UpdaterWindow).state
            spacing: 12
            PlainText {
                objectName: "updater_error"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: failure_column.updater.error_message
                color: Theme.redLight
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Row {
                objectName: "updater_failure_buttons"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                DialogButton {
                    objectName: "updater_retry"
                    text: "TENTAR NOVAMENTE"
                    min_width: 140; label_padding: 0; cursor_shape: Qt.ArrowCursor
                    height: 34
                    label_size: 11; label_weight: 700
                    background: Theme.blueDark
                    onClicked: failure_column.updater.raise_retry()
                }
                DialogButton {
                    objectName: "updater_open_launcher"
                    text: "ABRIR LAUNCHER"
                    min_width: 120; label_padding: 0; cursor_shape: Qt.ArrowCursor
                    height: 34
                    label_size: 11; label_weight: 700; label_color: Theme.idle
                    background: hovered ? Theme.borderStrong : Theme.line
                    onClicked: failure_column.updater.raise_open_launcher()
                }
            }
        }
    }
}
