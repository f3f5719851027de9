pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Halvo

// The dropdowns of the store, library, community and profile tabs: each is open while the
// pointer rests on its tab or on its panel, and no dialog of the window shows (a dialog that an
// entry opened closes the dropdown, which would stand over the dialog's dimmed layer). The layer
// itself takes no input.
Item {
    id: nav
    required property var win
    readonly property MainWindowState state: win.state
    readonly property bool dialog_shown: state.store.redeem_dialog_visible || state.store.checkout_visible
                                         || state.account.account_dialog_visible
                                         || state.library.move_install_dialog_visible

    // One tab group: a hotspot as wide as the tab and as tall as the tab row, and under it the
    // panel, 39 px below the group's top so that it overlaps the hotspot by one pixel and the
    // pointer moves from the tab into the panel without the dropdown closing. The hotspot is the
    // tab itself (its own hover, so the tab's hover look follows the pointer) and the two bands
    // of the row above and below it; nothing of this layer lies over the tab. The group follows
    // its tab wherever the top bar lays it out (the profile tab grows with the name).
    // The panel (a DropdownShell with its entries) is made each time the dropdown opens and
    // dropped when it closes: a closed dropdown keeps only its hotspots.
    component Dropdown: Item {
        id: dd
        property int tab
        property real panel_width
        property real panel_height
        property Component panel
        // Inline components do not see this file's ids: reach the layer as the parent.
        readonly property Item host: parent
        readonly property Item tab_item: host ? host.win.top_bar.tab(tab) : null
        readonly property bool open: (tab_item !== null && tab_item.hovered)
                                     || aboveHover.hovered || belowHover.hovered || panelHover.hovered
        // Closed whatever the pointer does (a dialog of the window shows).
        property bool held_off: false
        readonly property bool shown: open && !held_off
        // The tab and every item above it, whose moves move the tab in the window.
        property var ancestors: []
        function place() {
            if (!tab_item || !host) return
            const row = host.win.top_bar.tab_row
            const at = tab_item.mapToItem(host, 0, 0)
            dd.x = at.x
            dd.y = row ? row.mapToItem(host, 0, 0).y : at.y
            const row_height = row ? row.height : tab_item.height
            above.width = tab_item.width
            above.height = Math.max(0, at.y - dd.y)
            below.y = above.height + tab_item.height
            below.width = tab_item.width
            below.height = Math.max(0, row_height - below.y)
        }
        // The tab can come after the layer (the window makes its top bar and this layer together).
        function track() {
            const chain = []
            for (let it = tab_item; it && it !== host; it = it.parent) chain.push(it)
            ancestors = chain
            place()
        }
        onTab_itemChanged: track()
        Component.onCompleted: track()
        Instantiator {
            model: dd.ancestors
            delegate: Connections {
                required property var modelData
                target: modelData
                function onXChanged() { dd.place() }
                function onYChanged() { dd.place() }
                function onWidthChanged() { dd.place() }
                function onHeightChanged() { dd.place() }
            }
        }
        width: panel_width
        height: shell.y + panel_height

        Item {
            id: above
            objectName: "tab_hotspot_above"
            HoverHandler { id: aboveHover }
        }
        Item {
            id: below
            objectName: "tab_hotspot_below"
            HoverHandler { id: belowHover }
        }
        // The panel's fixed box; the panel fills it while the dropdown is open. A repeater makes
        // it: Qt 6.4's Loader refuses a component of a bound file.
        Item {
            id: shell
            y: 39
            width: dd.panel_width
            height: dd.panel_height
            Repeater {
                model: dd.shown ? 1 : 0
                delegate: dd.panel
            }
        }
        // The whole panel, padding and gaps included, keeps the dropdown open while it shows.
        Item {
            x: shell.x; y: shell.y
            width: shell.width; height: shell.height
            visible: dd.shown
            HoverHandler { id: panelHover }
        }
    }

    Dropdown {
        objectName: "store_dropdown"
        held_off: nav.dialog_shown
        panel_width: 210
        panel_height: 110
        tab: 0
        panel: DropdownShell {
            anchors.fill: parent
            fade_in: false
            MenuEntry { objectName: "nav_store_catalog"; text: "Explorar Catálogo"
                onTriggered: { nav.state.current_page = Page.Store; nav.state.store.store_subpage = StoreSubpage.Home; nav.state.store.raise_close_store_game() } }
            MenuEntry { objectName: "nav_store_featured"; text: "Destaques & Novidades"
                onTriggered: { nav.state.current_page = Page.Store; nav.state.store.store_subpage = StoreSubpage.Home } }
            MenuSeparator {}
            MenuEntry { objectName: "nav_store_search"; text: "Buscar na Loja..."; text_color: Theme.idle
                onTriggered: nav.state.current_page = Page.Store }
        }
    }
    Dropdown {
        objectName: "library_dropdown"
        held_off: nav.dialog_shown
        panel_width: 220
        panel_height: 110
        tab: 1
        panel: DropdownShell {
            anchors.fill: parent
            fade_in: false
            MenuEntry { objectName: "nav_library_all"; text: "Todos os Jogos"; onTriggered: nav.state.raise_navigate(Page.Library) }
            MenuSeparator {}
            MenuEntry { objectName: "nav_library_verify"; text: "Verificar Integridade"; onTriggered: nav.state.library.raise_recheck_selected_game() }
            MenuEntry { objectName: "nav_library_folder"; text: "Abrir Pasta de Instalação"; onTriggered: nav.state.library.raise_open_game_folder() }
        }
    }
    Dropdown {
        objectName: "community_dropdown"
        held_off: nav.dialog_shown
        panel_width: 210
        panel_height: 104
        tab: 2
        panel: DropdownShell {
            anchors.fill: parent
            fade_in: false
            MenuEntry { objectName: "nav_community_hub"; text: "Central da Comunidade"; onTriggered: nav.state.raise_navigate(Page.Community) }
            MenuEntry { objectName: "nav_community_friends"; text: "Amigos & Jogadores"; onTriggered: nav.state.raise_navigate(Page.Community) }
            MenuEntry { objectName: "nav_community_inventory"; text: "Inventário de Itens"; onTriggered: nav.state.raise_navigate(Page.Profile) }
        }
    }
    Dropdown {
        objectName: "profile_dropdown"
        held_off: nav.dialog_shown
        panel_width: 230
        panel_height: 140
        tab: 3
        panel: DropdownShell {
            anchors.fill: parent
            fade_in: false
            MenuEntry { objectName: "nav_profile_view"; text: "Ver Perfil Completo"; onTriggered: nav.state.raise_navigate(Page.Profile) }
            MenuEntry { objectName: "nav_profile_edit"; text: "Editar Perfil & Avatar"; onTriggered: nav.state.raise_navigate(Page.Profile) }
            MenuEntry { objectName: "nav_profile_wallet"; text: "Carteira (" + nav.state.wallet_text + ")"
                hover_text_color: Theme.green; onTriggered: nav.state.store.raise_open_redeem_dialog() }
            MenuSeparator {}
            MenuEntry { objectName: "nav_profile_account"; text: "Configurações da Conta"; text_color: Theme.idle
                onTriggered: nav.state.account.raise_open_account_dialog() }
        }
    }
}
