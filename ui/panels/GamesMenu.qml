import QtQuick
import Halvo

DropdownShell {
    id: menu
    panel_width: 240
    panel_height: 164
    required property var win
    readonly property var state: win.state
    MenuEntry { objectName: "games_library"; text: "Ver Biblioteca de Jogos"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(1)) }
    MenuEntry { objectName: "games_store"; text: "Explorar Loja de Jogos"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(0)) }
    MenuEntry { objectName: "games_redeem"; text: "Ativar um Produto..."; onTriggered: menu.win.menu_action((s) => s.raise_open_redeem_dialog()) }
    MenuSeparator {}
    MenuEntry { objectName: "games_verify"; text: "Verificar Integridade dos Arquivos"; onTriggered: menu.win.menu_action((s) => s.raise_recheck_selected_game()) }
    MenuEntry { objectName: "games_folder"; text: "Abrir Pasta de Instalação"; onTriggered: menu.win.menu_action((s) => s.raise_open_game_folder()) }
}
