import QtQuick
import Halvo

// A menu of the main window's header: the dropdown shell with the window it acts on (given
// when the menu layer loads it) and that window's state for the entries' bindings.
DropdownShell {
    required property var win
    readonly property MainWindowState state: win.state
}
