import QtQuick
import Halvo

DropdownShell {
    id: menu
    panel_width: 200
    panel_height: 236
    required property var win
    readonly property var state: win.state
    MenuEntry { objectName: "view_library"; text: "Biblioteca"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(1)) }
    MenuEntry { objectName: "view_downloads"; text: "Downloads"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(4)) }
    MenuEntry { objectName: "view_friends"; text: "Amigos e Conversas"; onTriggered: menu.win.menu_action((s) => s.raise_open_friends_window()) }
    MenuSeparator {}
    MenuEntry { objectName: "view_players"; text: "Jogadores"; onTriggered: menu.win.menu_action((s) => s.raise_show_recent_players()) }
    MenuEntry { objectName: "view_servers"; text: "Servidores"; onTriggered: menu.win.menu_action((s) => s.raise_show_server_browser()) }
    MenuSeparator {}
    MenuEntry { objectName: "view_inventory"; text: "Inventário"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(3)) }
    MenuEntry { objectName: "view_news"; text: "Novidades"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(2)) }
}
