import QtQuick
import QtQuick.Layouts
import Halvo

// The profile button's menu: a header with the user's badge, name and presence, then actions.
DropdownShell {
    id: menu
    required property var win
    readonly property var state: win.state
    readonly property string presence_key: state.presence_status
    readonly property color presence_dot: presence_key === "in_game" ? Theme.green : presence_key === "online" ? Theme.blueLight
                                        : presence_key === "away" ? Theme.amber : Theme.muted
    readonly property string presence_text: presence_key === "in_game" ? (state.presence_choice === "away" ? "Em jogo (Ausente)" : "Em jogo")
                                          : presence_key === "online" ? "Disponível" : presence_key === "away" ? "Ausente"
                                          : presence_key === "invisible" ? "Invisível" : "Offline"
    panel_width: 200
    panel_height: 212

    RowLayout {
        objectName: "user_menu_header"
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        spacing: 8
        Rectangle {
            Layout.preferredWidth: 30; Layout.preferredHeight: 30
            Layout.leftMargin: 6
            radius: 15
            color: Theme.line
            PlainText {
                objectName: "user_menu_badge"
                anchors.centerIn: parent
                text: menu.state.user_initial
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
        }
        ColumnLayout {
            spacing: 2
            PlainText {
                objectName: "user_menu_name"
                text: menu.state.user_display_name
                font.pixelSize: 12
                font.weight: Font.Bold
            }
            RowLayout {
                spacing: 5
                Rectangle { Layout.preferredWidth: 6; Layout.preferredHeight: 6; radius: 3; color: menu.presence_dot }
                PlainText {
                    objectName: "user_menu_status"
                    text: menu.presence_text
                    color: menu.presence_dot
                    font.pixelSize: 10
                }
            }
        }
    }
    MenuSeparator {}
    MenuEntry { objectName: "user_profile"; icon: Icons.user; text: "Ver meu perfil"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(3)) }
    MenuEntry { objectName: "user_switch"; icon: Icons.friends; text: "Trocar de conta"; onTriggered: menu.win.menu_action((s) => s.raise_switch_account()) }
    MenuSeparator {}
    MenuEntry { objectName: "user_sign_out"; icon: Icons.logout; destructive: true; text: "Encerrar sessão"; onTriggered: menu.win.menu_action((s) => s.raise_sign_out()) }
    MenuEntry { objectName: "user_sign_out_all"; icon: Icons.logout; destructive: true; text: "Sair de todos os dispositivos"; onTriggered: menu.win.menu_action((s) => s.raise_sign_out_all_devices()) }
}
