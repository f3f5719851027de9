import QtQuick
import Halvo

HeaderMenu {
    id: menu
    panel_width: 240; panel_height: 164
    MenuEntry { objectName: "games_library"; text: "Ver Biblioteca de Jogos"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Library)) }
    MenuEntry { objectName: "games_store"; text: "Explorar Loja de Jogos"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Store)) }
    MenuEntry { objectName: "games_redeem"; text: "Ativar um Produto..."; onTriggered: menu.win.menu_action((s) => s.store.raise_open_redeem_dialog()) }
    MenuSeparator {}
    MenuEntry { objectName: "games_verify"; text: "Verificar Integridade dos Arquivos"; onTriggered: menu.win.menu_action((s) => s.library.raise_recheck_selected_game()) }
    MenuEntry { objectName: "games_folder"; text: "Abrir Pasta de Instalação"; onTriggered: menu.win.menu_action((s) => s.library.raise_open_game_folder()) }
}
