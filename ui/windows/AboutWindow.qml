pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The about window: the title bar (no minimise), the logo with the product name, version and
// platform, the update status, the description, the public site's links, the toolkit credit, and
// the footer's "Informações do Sistema", "Atualizar agora" (while an update is pending) and
// "Fechar".
// 500 x 600, frameless.
FramedWindow {
    id: root
    required property AboutWindowState state
    // Closing destroys the window and what it held; the next opening makes it again.
    readonly property bool released_when_hidden: true

    title: "Sobre o HalvoLauncher"
    width: 500; height: 600
    minimumWidth: 500; maximumWidth: 500
    minimumHeight: 600; maximumHeight: 600

    name: "about"
    bar_title: "Sobre o HalvoLauncher"
    bar_minimize: false
    // The rocket emblem.
    bar_icon: Icons.rocket
    onClose_requested: root.state.raise_close()

    Item {
        objectName: "about_body_cell"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Column {
            objectName: "about_body"
            y: 22
            x: 24
            width: parent.width - 48
            spacing: 6

            HalvoLogo {
                objectName: "about_logo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 84; height: 84; radius: 18; letterSize: 46
                Accessible.role: Accessible.Graphic
                Accessible.name: ""
            }
            Item { width: 1; height: 6 }
            PlainText {
                objectName: "about_name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "HalvoLauncher"
                font.pixelSize: 22; font.weight: 800
            }
            PlainText {
                objectName: "about_version"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Versão " + root.state.version + "  •  " + root.state.platform
                color: Theme.idle
                font.pixelSize: 12
            }
            PlainText {
                objectName: "about_update_status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state.update_status
                color: root.state.update_available ? Theme.green : Theme.muted
                font.pixelSize: 12; font.weight: 600
            }
            Item { width: 1; height: 8 }
            PlainText {
                objectName: "about_description"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Cliente oficial da Halvo Studios para baixar, atualizar e jogar os nossos jogos, com amigos, chat e convites."
                color: Theme.light
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 12 }
            Row {
                objectName: "about_links"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: [["site", "Site oficial"], ["about", "Termos e privacidade"], ["support", "Suporte"]]
                    delegate: DialogButton {
                        required property var modelData
                        objectName: "about_link_" + modelData[0]
                        fade: 120
                        text: modelData[1]
                        min_width: 96; label_padding: 28
                        height: 34
                        label_size: 12; label_weight: 600
                        border.width: 1; border.color: Theme.borderStrong
                        background: hovered ? Theme.pressed : Theme.line
                        onClicked: root.state.raise_open_link(modelData[0])
                    }
                }
            }
            Item { width: 1; height: 14 }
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
            PlainText {
                objectName: "about_copyright"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "© " + new Date().getFullYear() + " Halvo Studios. Todos os direitos reservados."
                color: Theme.muted
                font.pixelSize: 11
            }
        }
    }

    footer: RowLayout {
        objectName: "about_footer"
        anchors.fill: parent
        anchors.leftMargin: 20; anchors.rightMargin: 20
        spacing: 10
        DialogButton {
            objectName: "about_open_system_info"
            fade: 120
            text: "Informações do Sistema"
            min_width: 96; label_padding: 28; Layout.preferredHeight: 34
            label_size: 12; label_weight: 600
            border.width: 1; border.color: Theme.borderStrong
            background: hovered ? Theme.pressed : Theme.line
            onClicked: root.state.raise_open_system_info()
        }
        Item { Layout.fillWidth: true }
        DialogButton {
            id: update_now
            objectName: "about_update_now"
            fade: 120
            visible: root.state.update_available
            text: "Atualizar agora"
            min_width: 96; label_padding: 28; Layout.preferredHeight: 34
            label_size: 12; label_weight: 600
            background: hovered ? Theme.blue : Theme.blueSelection
            onClicked: root.state.raise_check_for_updates()
        }
        DialogButton {
            objectName: "about_close"
            fade: 120
            text: "Fechar"
            min_width: 96; label_padding: 28; Layout.preferredHeight: 34
            label_size: 12; label_weight: 600
            border.width: root.state.update_available ? 1 : 0
            border.color: Theme.borderStrong
            background: root.state.update_available ? (hovered ? Theme.pressed : Theme.line)
                                                    : (hovered ? Theme.blue : Theme.blueSelection)
            onClicked: root.state.raise_close()
        }
    }
}
