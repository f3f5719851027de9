import QtQuick
import QtQuick.Layouts
import Halvo

// The about window: the title bar (no minimise), the logo with the product name, version and
// platform, the update status with "Atualizar agora" while an update is pending, the public
// site's links, the toolkit credit, and the footer's "Informações do Sistema" and "Fechar".
// 500 x 600, frameless.
Window {
    id: root
    required property AboutWindowState state

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Sobre o HalvoLauncher"
    color: "transparent"
    width: 500; height: 600
    minimumWidth: 500; maximumWidth: 500
    minimumHeight: 600; maximumHeight: 600

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.bar
        border.color: Theme.border
        border.width: 1
        clip: true

        WindowTitleBar {
            id: title_bar
            objectName: "about_title_bar"
            width: parent.width
            title: "Sobre o HalvoLauncher"
            show_minimize: false
            onClose: root.state.raise_close()
        }

        Column {
            objectName: "about_body"
            anchors.top: title_bar.bottom; anchors.topMargin: 28
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 64
            spacing: 12

            HalvoLogo {
                objectName: "about_logo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72; height: 72; radius: 16; letterSize: 40
                Accessible.role: Accessible.Graphic
                Accessible.name: "HalvoLauncher"
            }
            PlainText {
                objectName: "about_name"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "HalvoLauncher"
                font.pixelSize: 24; font.weight: 800
            }
            PlainText {
                objectName: "about_version"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Versão " + root.state.version + "  •  " + root.state.platform
                color: Theme.light
                font.pixelSize: 13
            }
            Rectangle {
                objectName: "about_update_box"
                width: parent.width; height: 64; radius: 8
                color: Theme.hover
                border.color: root.state.update_available ? Theme.blue : Theme.border
                PlainText {
                    objectName: "about_update_status"
                    anchors.left: parent.left; anchors.leftMargin: 16
                    anchors.right: update_now.visible ? update_now.left : parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.state.update_status
                    color: root.state.update_available ? Theme.blueLight : Theme.light
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                DialogButton {
                    id: update_now
                    objectName: "about_update_now"
                    visible: root.state.update_available
                    anchors.right: parent.right; anchors.rightMargin: 13
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Atualizar agora"
                    width: 150; height: 38
                    background: hovered ? Theme.blueLight : Theme.blue
                    onClicked: root.state.raise_check_for_updates()
                }
            }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Sua biblioteca de jogos, loja, amigos e conquistas em um só lugar."
                color: Theme.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "about_links"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Repeater {
                    model: [["site", "Site oficial"], ["about", "Sobre"], ["support", "Suporte"]]
                    delegate: DialogButton {
                        required property var modelData
                        objectName: "about_link_" + modelData[0]
                        text: modelData[1]
                        min_width: 110
                        width: 120; height: 38
                        background: hovered ? Theme.pressed : Theme.line
                        onClicked: root.state.raise_open_link(modelData[0])
                    }
                }
            }
            Rectangle {
                objectName: "about_credit"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(200, credit.implicitWidth + 20); height: 26; radius: 13
                color: Theme.hover
                PlainText {
                    id: credit
                    anchors.centerIn: parent
                    text: "Feito com Qt " + "6"
                    color: Theme.muted
                    font.pixelSize: 11
                }
            }
        }

        Row {
            objectName: "about_footer"
            anchors.bottom: parent.bottom; anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            DialogButton {
                objectName: "about_open_system_info"
                text: "Informações do Sistema"
                width: 220; height: 38
                background: hovered ? Theme.pressed : Theme.line
                onClicked: root.state.raise_open_system_info()
            }
            DialogButton {
                objectName: "about_close"
                text: "Fechar"
                width: 150; height: 38
                background: root.state.update_available ? (hovered ? Theme.pressed : Theme.line)
                                                        : (hovered ? Theme.blueLight : Theme.blue)
                onClicked: root.state.raise_close()
            }
        }
    }
}
