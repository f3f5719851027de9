import QtQuick
import Halvo

HeaderMenu {
    id: menu
    panel_width: 200; panel_height: 236
    MenuEntry { objectName: "view_library"; text: "Biblioteca"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Library)) }
    MenuEntry { objectName: "view_downloads"; text: "Downloads"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Downloads)) }
    MenuEntry { objectName: "view_friends"; text: "Amigos e Conversas"; onTriggered: menu.win.menu_action((s) => s.side_panel.raise_open_friends_window()) }
    MenuSeparator {}
    MenuEntry { objectName: "view_players"; text: "Jogadores"; onTriggered: menu.win.menu_action((s) => s.community.raise_show_recent_players()) }
    MenuEntry { objectName: "view_servers"; text: "Servidores"; onTriggered: menu.win.menu_action((s) => s.community.raise_show_server_browser()) }
    MenuSeparator {}
    MenuEntry { objectName: "view_inventory"; text: "Inventário"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Profile)) }
    MenuEntry { objectName: "view_news"; text: "Novidades"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Community)) }
}
