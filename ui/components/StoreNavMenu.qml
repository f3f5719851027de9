import QtQuick
import Halvo

// The dropdowns of the store, library, community and profile tabs: each is open while the
// pointer rests on its tab or on its panel. The layer itself takes no input.
Item {
    id: nav
    required property var win
    readonly property var state: win.state

    component Dropdown: Item {
        id: dd
        property int tab
        default property alias entries: shell.entries
        // Inline components do not see this file's ids: reach the layer as the parent.
        readonly property Item host: parent
        readonly property var tab_item: host ? host.win.top_bar.tab(tab) : null
        readonly property bool open: (host && host.win.top_bar.hovered_tab === tab) || panelHover.hovered
        visible: open
        x: tab_item ? tab_item.mapToItem(host, 0, 0).x : 0
        y: tab_item ? tab_item.mapToItem(host, 0, tab_item.height).y : 0
        width: shell.width
        height: shell.height + 4
        HoverHandler { id: panelHover }
        DropdownShell {
            id: shell
            y: 4
            fade_in: false
        }
    }

    Dropdown {
        objectName: "store_dropdown"
        tab: 0
        MenuEntry { objectName: "nav_store_catalog"; text: "Explorar Catálogo"
            onTriggered: { nav.state.current_page = 0; nav.state.store_subpage = 0; nav.state.raise_close_store_game() } }
        MenuEntry { objectName: "nav_store_featured"; text: "Destaques & Novidades"
            onTriggered: { nav.state.current_page = 0; nav.state.store_subpage = 0 } }
        MenuSeparator {}
        MenuEntry { objectName: "nav_store_search"; text: "Buscar na Loja..."; text_color: Theme.idle
            onTriggered: nav.state.current_page = 0 }
    }
    Dropdown {
        objectName: "library_dropdown"
        tab: 1
        MenuEntry { objectName: "nav_library_all"; text: "Todos os Jogos"; onTriggered: nav.state.raise_navigate(1) }
        MenuSeparator {}
        MenuEntry { objectName: "nav_library_verify"; text: "Verificar Integridade"; onTriggered: nav.state.raise_recheck_selected_game() }
        MenuEntry { objectName: "nav_library_folder"; text: "Abrir Pasta de Instalação"; onTriggered: nav.state.raise_open_game_folder() }
    }
    Dropdown {
        objectName: "community_dropdown"
        tab: 2
        MenuEntry { objectName: "nav_community_hub"; text: "Central da Comunidade"; onTriggered: nav.state.raise_navigate(2) }
        MenuEntry { objectName: "nav_community_friends"; text: "Amigos & Jogadores"; onTriggered: nav.state.raise_navigate(2) }
        MenuEntry { objectName: "nav_community_inventory"; text: "Inventário de Itens"; onTriggered: nav.state.raise_navigate(3) }
    }
    Dropdown {
        objectName: "profile_dropdown"
        tab: 3
        MenuEntry { objectName: "nav_profile_view"; text: "Ver Perfil Completo"; onTriggered: nav.state.raise_navigate(3) }
        MenuEntry { objectName: "nav_profile_edit"; text: "Editar Perfil & Avatar"; onTriggered: nav.state.raise_navigate(3) }
        MenuEntry { objectName: "nav_profile_wallet"; text: "Carteira (" + nav.state.wallet_text + ")"
            hover_text_color: Theme.green; onTriggered: nav.state.raise_open_redeem_dialog() }
        MenuSeparator {}
        MenuEntry { objectName: "nav_profile_account"; text: "Configurações da Conta"; text_color: Theme.idle
            onTriggered: nav.state.raise_open_account_dialog() }
    }
}
