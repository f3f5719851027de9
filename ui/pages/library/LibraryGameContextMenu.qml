import QtQuick
import Halvo

// The right-click menu of a library game, over the whole library page: the game's name, then
// play or install, the folder, verify, move, the store page, properties and uninstall (verify,
// move and uninstall only for an installed game; move only with two or more library folders).
// An entry closes the menu, then raises its request on the page; a press outside the panel only
// closes it.
Item {
    id: menu
    // The library page: its context-menu values and requests.
    property Item page
    // Rows of the window's `library_folders`.
    property int folder_count: 0

    readonly property bool installed: page ? page.context_menu_game_installed : false
    readonly property string game_id: page ? page.context_menu_game_id : ""
    readonly property real panel_height: column.implicitHeight

    width: page ? page.window_width : 0
    height: page ? page.content_height : 0

    function close() {
        if (page) page.context_menu_open = false
    }
    // Closes first: the request may change the page (the store entry leaves it).
    function act(fn) {
        const p = page
        const id = game_id
        close()
        fn(p, id)
    }

    // Icons of the entries (24-unit view box, white, tinted by the entry).
    readonly property string play_icon: Icons.play_stroked
    readonly property string folder_icon: Icons.svg('<path d="M2 19V5a2 2 0 0 1 2-2h5l2 3h7a2 2 0 0 1 2 2v2"/><path d="M2 19l2.6-7.8A2 2 0 0 1 6.5 10H21a1 1 0 0 1 .95 1.3L19.4 19a2 2 0 0 1-1.9 1.4H4a2 2 0 0 1-2-1.4z"/>')
    readonly property string shield_icon: Icons.svg('<path d="M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"/>')
    readonly property string gear_icon: Icons.svg('<circle cx="12" cy="12" r="3"/><path d="M19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 1 1-2.83 2.83l-.06-.06a1.65 1.65 0 0 0-1.82-.33 1.65 1.65 0 0 0-1 1.51V21a2 2 0 0 1-4 0v-.09A1.65 1.65 0 0 0 9 19.4a1.65 1.65 0 0 0-1.82.33l-.06.06a2 2 0 1 1-2.83-2.83l.06-.06A1.65 1.65 0 0 0 4.68 15a1.65 1.65 0 0 0-1.51-1H3a2 2 0 0 1 0-4h.09A1.65 1.65 0 0 0 4.6 9a1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 1 1 2.83-2.83l.06.06A1.65 1.65 0 0 0 9 4.68a1.65 1.65 0 0 0 1-1.51V3a2 2 0 0 1 4 0v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 0 1.82-.33l.06-.06a2 2 0 1 1 2.83 2.83l-.06.06A1.65 1.65 0 0 0 19.4 9a1.65 1.65 0 0 0 1.51 1H21a2 2 0 0 1 0 4h-.09a1.65 1.65 0 0 0-1.51 1z"/>')

    MouseArea {
        objectName: "library_menu_outside"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: menu.close()
        onClicked: menu.close()
    }

    // The panel's shadow: radius 8, 6 px down, 16 px blur, black at 0.87.
    MenuShadow {
        objectName: "context_menu_shadow"
        x: panel.x; y: panel.y
        width: panel.width; height: panel.height
        corner_radius: 8
        blur: 16
        shadow_color: Theme.alpha(Theme.shadow, 222 / 255)
        bands: 4
    }

    Rectangle {
        id: panel
        objectName: "library_menu_panel"
        x: menu.page ? menu.page.context_menu_x : 0
        y: menu.page ? menu.page.context_menu_y : 0
        width: 220
        height: menu.panel_height
        color: Theme.bar
        border.width: 1
        border.color: Theme.borderStrong
        radius: 8
        clip: true

        // Presses on the panel outside an entry stay here.
        MouseArea { objectName: "library_menu_panel_area"; anchors.fill: parent }

        Column {
            id: column
            x: 6
            width: 208
            topPadding: 6
            bottomPadding: 6
            spacing: 2

            Item {
                objectName: "library_menu_caption_row"
                width: 208
                height: 24
                PlainText {
                    objectName: "library_menu_caption"
                    x: 8
                    width: 192
                    height: 24
                    text: menu.page ? menu.page.context_menu_game_title : ""
                    font.pixelSize: 11
                    font.weight: 800
                    color: Theme.idle
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Rectangle { objectName: "library_menu_separator"; width: 208; height: 1; color: Theme.line }
            Item { width: 208; height: 2 }

            LibraryGameContextMenuEntry {
                objectName: "library_menu_play"
                text: menu.installed ? "Jogar Agora" : "Instalar Jogo"
                icon: menu.installed ? menu.play_icon : Icons.download
                icon_color: menu.installed ? Theme.green : Theme.blueLight
                text_color: Theme.white
                text_weight: 600
                onTriggered: menu.act((p) => p.play_game())
            }
            LibraryGameContextMenuEntry {
                objectName: "library_menu_folder"
                text: "Ver Local dos Arquivos"
                icon: menu.folder_icon
                onTriggered: menu.act((p) => p.open_game_folder())
            }
            HostLoader {
                objectName: "library_menu_verify_slot"
                host: menu
                active: menu.installed
                visible: active
                sourceComponent: LibraryGameContextMenuEntry {
                    readonly property LibraryGameContextMenu game_menu: (parent as HostLoader).host as LibraryGameContextMenu
                    objectName: "library_menu_verify"
                    text: "Verificar Integridade"
                    icon: game_menu.shield_icon
                    icon_color: Theme.blueLight
                    onTriggered: game_menu.act((p) => p.recheck_selected_game())
                }
            }
            HostLoader {
                objectName: "library_menu_move_slot"
                host: menu
                active: menu.installed && menu.folder_count >= 2
                visible: active
                sourceComponent: LibraryGameContextMenuEntry {
                    readonly property LibraryGameContextMenu game_menu: (parent as HostLoader).host as LibraryGameContextMenu
                    objectName: "library_menu_move"
                    text: "Mover Instalação..."
                    icon: Icons.refresh
                    icon_color: Theme.green
                    text_color: Theme.green
                    onTriggered: game_menu.act((p, id) => p.open_move_install_dialog(id))
                }
            }
            LibraryGameContextMenuEntry {
                objectName: "library_menu_store"
                text: "Ver Página na Loja"
                icon: Icons.cart
                onTriggered: menu.act((p, id) => {
                    p.navigate(Page.Store)
                    p.open_store_game_from_library(id)
                })
            }
            LibraryGameContextMenuEntry {
                objectName: "library_menu_properties"
                text: "Propriedades..."
                icon: menu.gear_icon
                onTriggered: menu.act((p, id) => p.open_game_properties(id))
            }
            Loader {
                objectName: "library_menu_second_separator"
                active: menu.installed
                visible: active
                sourceComponent: Rectangle { width: 208; height: 1; color: Theme.line }
            }
            Loader {
                objectName: "library_menu_second_spacer"
                active: menu.installed
                visible: active
                sourceComponent: Item { width: 208; height: 2 }
            }
            HostLoader {
                objectName: "library_menu_uninstall_slot"
                host: menu
                active: menu.installed
                visible: active
                sourceComponent: LibraryGameContextMenuEntry {
                    readonly property LibraryGameContextMenu game_menu: (parent as HostLoader).host as LibraryGameContextMenu
                    objectName: "library_menu_uninstall"
                    text: "Desinstalar Jogo"
                    icon: Icons.close
                    icon_color: Theme.red
                    text_color: Theme.redLight
                    text_weight: 600
                    hover_color: Theme.hover
                    icon_size: 11
                    icon_y: 8.5
                    text_x: 27
                    onTriggered: game_menu.act((p) => p.uninstall_game())
                }
            }
        }
    }
}
