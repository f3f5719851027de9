import QtQuick
import QtQuick.Layouts
import Halvo

// The self-update window: a header with the logo, the wordmark, the badge and the close button;
// the hero with the logo, the heading and the status line; then either the progress bar with its
// label, its percentage and the note, or the failure block with "TENTAR NOVAMENTE" and "ABRIR LAUNCHER".
// 520 x 330, frameless, moved from its header.
Window {
    id: root
    required property UpdaterWindowState state

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Atualização do HalvoLauncher"
    color: "transparent"
    width: 520; height: 330
    minimumWidth: 520; maximumWidth: 520
    minimumHeight: 330; maximumHeight: 330

    Rectangle {
        id: frame
        objectName: "updater_frame"
        anchors.fill: parent
        radius: 12
        color: Theme.bar
        border.color: Theme.border
        border.width: 1
        clip: true

        Rectangle {
            id: header
            objectName: "updater_header"
            x: 0; y: 0; width: parent.width; height: 48
            color: Theme.hover
            WindowDragArea { anchors.fill: parent }
            HalvoLogo {
                objectName: "updater_header_logo"
                x: 16; anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22; letterSize: 13
                Accessible.role: Accessible.Graphic
                Accessible.name: "HalvoLauncher"
            }
            PlainText {
                objectName: "updater_header_title"
                x: 48; anchors.verticalCenter: parent.verticalCenter
                text: "HALVOLAUNCHER"
                color: "#60a5fa"
                font.pixelSize: 13; font.weight: 800
                font.letterSpacing: 1
            }
            Rectangle {
                objectName: "updater_badge"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: close.left; anchors.rightMargin: 12
                height: 22; radius: 11
                width: badge_text.implicitWidth + 20
                color: Theme.blueDark
                PlainText {
                    id: badge_text
                    objectName: "updater_badge_text"
                    anchors.centerIn: parent
                    text: root.state.new_version === "" ? "ATUALIZAÇÃO" : "VERSÃO " + root.state.new_version
                    font.pixelSize: 11; font.weight: 800
                }
            }
            ButtonBase {
                id: close
                objectName: "updater_close"
                anchors.right: parent.right; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 30; height: 30; radius: 6
                hoverColor: Theme.redDark
                fade: Theme.menuRowFade
                onClicked: root.state.raise_open_launcher()
                SvgIcon {
                    objectName: "updater_close_icon"
                    anchors.centerIn: parent
                    width: 14; height: 14
                    svg: Icons.close
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Fechar"
                }
            }
        }

        Column {
            id: hero
            objectName: "updater_hero"
            y: header.height + 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 64
            spacing: 10
            HalvoLogo {
                objectName: "updater_hero_logo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48; height: 48; radius: 12; letterSize: 26
                Accessible.role: Accessible.Graphic
                Accessible.name: "HalvoLauncher"
            }
            PlainText {
                objectName: "updater_heading"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state.heading
                font.pixelSize: 18; font.weight: 800
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "updater_status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state.status_text
                color: Theme.light
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Column {
            id: progress_block
            objectName: "updater_progress_block"
            visible: !root.state.failed
            anchors.top: hero.bottom; anchors.topMargin: 22
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 64
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(progress_label.implicitHeight, percent.implicitHeight)
                PlainText {
                    id: progress_label
                    objectName: "updater_progress_label"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Progresso do download"
                    color: "#6f6f6f"
                    font.pixelSize: 11; font.weight: 600
                }
                PlainText {
                    id: percent
                    objectName: "updater_percent"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: Math.round(root.state.progress * 100) + "%"
                    color: "#60a5fa"
                    font.pixelSize: 12; font.weight: 700
                }
            }
            Rectangle {
                objectName: "updater_bar"
                width: parent.width; height: 8; radius: 4
                color: Theme.line
                Rectangle {
                    objectName: "updater_bar_fill"
                    height: parent.height; radius: 4
                    color: Theme.blue
                    width: parent.width * Math.max(0, Math.min(1, root.state.progress))
                    Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1] } }
                }
            }
            PlainText {
                objectName: "updater_note"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state.note_text
                color: Theme.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        Column {
            objectName: "updater_failure_block"
            visible: root.state.failed
            anchors.top: hero.bottom; anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 64
            spacing: 14
            PlainText {
                objectName: "updater_error"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state.error_message
                color: "#f87171"
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                DialogButton {
                    objectName: "updater_retry"
                    text: "TENTAR NOVAMENTE"
                    width: 190; height: 38
                    background: hovered ? Theme.blueLight : Theme.blue
                    onClicked: root.state.raise_retry()
                }
                DialogButton {
                    objectName: "updater_open_launcher"
                    text: "ABRIR LAUNCHER"
                    width: 170; height: 38
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_open_launcher()
                }
            }
        }
    }
}
