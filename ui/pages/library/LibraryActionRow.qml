import QtQuick
import QtQuick.Layouts
import Halvo

// The management buttons of the selected game, left to right: open folder (always), verify,
// move (with two or more library folders) and uninstall while the game is installed, then the
// chip of its library folder while that label is set. An absent cell takes no space.
RowLayout {
    id: row
    property var state: null
    readonly property bool installed: state ? state.selected_game_installed : false
    readonly property int folder_count: state && state.library_folders
        ? state.library_folders.count : 0
    readonly property string folder_label: state ? state.selected_game_library_label : ""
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
        icon_color: "#A3A3A3"
        base_color: "#1B1B1B"
        hover_color: "#222222"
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
            icon_color: "#60A5FA"
            base_color: "#222222"
            hover_color: "#2B2B2B"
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
            border.color: "#22C55E"
            icon_color: "#22C55E"
            label_color: "#22C55E"
            base_color: "#1B1B1B"
            hover_color: "#222222"
            onClicked: row.open_move_install_dialog(row.state ? row.state.selected_game_id : "")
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
            border.color: "#7F1D1D"
            icon_color: "#F87171"
            label_color: "#F87171"
            base_color: "#1B1B1B"
            hover_color: "#222222"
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
