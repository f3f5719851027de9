import QtQuick
import QtQuick.Layouts
import Halvo

// The management buttons of the selected game, left to right: open folder (always), verify,
// move (with two or more library folders) and uninstall while the game is installed, then the
// chip of its library folder while that label is set. An absent cell takes no space.
RowLayout {
    id: row
    property var state: null
    readonly property bool installed: state ? state.library.selected_game_installed : false
    readonly property int folder_count: state && state.library.library_folders
        ? state.library.library_folders.count : 0
    readonly property string folder_label: state ? state.library.selected_game_library_label : ""
    signal open_game_folder()
    signal recheck_selected_game()
    signal open_move_install_dialog(string game_id)
    signal uninstall_game()

    spacing: 10
    implicitHeight: 34

    LibraryContextAction {
        objectName: "library_action_open_folder"
        implicitWidth: 180
        label: "Abrir Pasta Local"
        icon: LibraryIcons.folder
        icon_color: Theme.idle
        base_color: Theme.hover
        hover_color: Theme.line
        onClicked: row.open_game_folder()
    }
    Loader {
        active: row.installed
        visible: active
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: implicitHeight
        sourceComponent: LibraryContextAction {
            objectName: "library_action_verify"
            implicitWidth: 170
            label: "Verificar Integridade"
            icon: LibraryIcons.shield
            icon_color: Theme.blueLight
            base_color: Theme.line
            hover_color: Theme.pressed
            onClicked: row.recheck_selected_game()
        }
    }
    Loader {
        active: row.installed && row.folder_count > 1
        visible: active
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: implicitHeight
        sourceComponent: LibraryContextAction {
            objectName: "library_action_move"
            implicitWidth: 130
            label: "Mover Jogo..."
            icon: Icons.refresh
            border.color: Theme.green
            icon_color: Theme.green
            label_color: Theme.green
            base_color: Theme.hover
            hover_color: Theme.line
            onClicked: row.open_move_install_dialog(row.state ? row.state.library.selected_game_id : "")
        }
    }
    Loader {
        active: row.installed
        visible: active
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: implicitHeight
        sourceComponent: LibraryContextAction {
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
            onClicked: row.uninstall_game()
        }
    }
    Loader {
        active: row.installed && row.folder_label !== ""
        visible: active
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: implicitHeight
        sourceComponent: LibraryFolderChip {
            objectName: "library_folder_chip"
            label: row.folder_label
        }
    }

    Item { Layout.fillWidth: true }
}
