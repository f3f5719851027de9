import QtQuick
import Halvo

// The management buttons of the selected game, left to right: open folder (always), verify,
// move (with two or more library folders) and uninstall while the game is installed, then the
// chip of its library folder while that label is set. An absent cell takes no space. Cells are
// 10 px apart; one that does not fit the row's width starts a new line 10 px lower, so every
// button stays whole and clear of the status card beside the column.
Item {
    id: row
    // The main window's state.
    required property MainWindowState state
    readonly property bool installed: state.library.selected_game_installed
    // The library folders' rows (a model, read by count).
    readonly property var folders: state.library.library_folders
    readonly property int folder_count: folders ? folders.count : 0
    readonly property string folder_label: state.library.selected_game_library_label
    signal open_game_folder()
    signal recheck_selected_game()
    signal open_move_install_dialog(string game_id)
    signal uninstall_game()

    readonly property real spacing: 10
    readonly property var cells: [open_cell, verify_cell, move_cell, uninstall_cell, chip_cell]
    // The place of each cell (absent ones at the last place, unseen), then the height.
    readonly property var places: {
        const out = []
        let x = 0, y = 0, first = true
        for (let i = 0; i < cells.length; ++i) {
            const c = cells[i]
            if (i > 0 && !c.active) {
                out.push(Qt.point(x, y))
                continue
            }
            if (!first && x + spacing + c.width > width) {
                x = 0
                y += 34 + spacing
            } else if (!first) {
                x += spacing
            }
            out.push(Qt.point(x, y))
            x += c.width
            first = false
        }
        out.push(y + 34)
        return out
    }
    implicitHeight: places[cells.length]

    LibraryContextAction {
        id: open_cell
        x: row.places[0].x
        y: row.places[0].y
        objectName: "library_action_open_folder"
        implicitWidth: 180
        label: "Abrir Pasta Local"
        icon: LibraryIcons.folder
        icon_color: Theme.idle
        base_color: Theme.hover
        hover_color: Theme.line
        onClicked: row.open_game_folder()
    }
    HostLoader {
        id: verify_cell
        host: row
        active: row.installed
        visible: active
        x: row.places[1].x
        y: row.places[1].y
        sourceComponent: LibraryContextAction {
            readonly property LibraryActionRow library_action_row: (parent as HostLoader).host as LibraryActionRow
            objectName: "library_action_verify"
            implicitWidth: 170
            label: "Verificar Integridade"
            icon: LibraryIcons.shield
            icon_color: Theme.blueLight
            base_color: Theme.line
            hover_color: Theme.pressed
            onClicked: library_action_row.recheck_selected_game()
        }
    }
    HostLoader {
        id: move_cell
        host: row
        active: row.installed && row.folder_count > 1
        visible: active
        x: row.places[2].x
        y: row.places[2].y
        sourceComponent: LibraryContextAction {
            readonly property LibraryActionRow library_action_row: (parent as HostLoader).host as LibraryActionRow
            objectName: "library_action_move"
            implicitWidth: 130
            label: "Mover Jogo..."
            icon: Icons.refresh
            border.color: Theme.green
            icon_color: Theme.green
            label_color: Theme.green
            base_color: Theme.hover
            hover_color: Theme.line
            onClicked: library_action_row.open_move_install_dialog(library_action_row.state.library.selected_game_id)
        }
    }
    HostLoader {
        id: uninstall_cell
        host: row
        active: row.installed
        visible: active
        x: row.places[3].x
        y: row.places[3].y
        sourceComponent: LibraryContextAction {
            readonly property LibraryActionRow library_action_row: (parent as HostLoader).host as LibraryActionRow
            objectName: "library_action_uninstall"
            implicitWidth: 145
            label: "Desinstalar Jogo"
            icon: Icons.close
            icon_size: 11
            icon_y: 11.5
            border.color: Theme.redDark
            icon_color: Theme.redLight
            label_color: Theme.redLight
            base_color: Theme.hover
            hover_color: Theme.line
            onClicked: library_action_row.uninstall_game()
        }
    }
    HostLoader {
        id: chip_cell
        host: row
        active: row.installed && row.folder_label !== ""
        visible: active
        x: row.places[4].x
        y: row.places[4].y
        sourceComponent: LibraryFolderChip {
            readonly property LibraryActionRow library_action_row: (parent as HostLoader).host as LibraryActionRow
            objectName: "library_folder_chip"
            label: library_action_row.folder_label
        }
    }
}
