import QtQuick
import QtQuick.Controls as Controls
import Halvo

// The editing menu of a TextField: cut, copy, paste and select all, each offered while it can
// act on `input`; a masked password offers neither cut nor copy. The menu takes the keyboard
// while open; `closed` lets the field take it back.
Item {
    id: root
    property TextInput input: null
    property bool masked: false
    readonly property alias opened: popup.opened
    signal closed()

    function open_at(x, y) {
        popup.popup(root.input, x, y)
    }

    Controls.Menu {
        id: popup
        objectName: "text_field_menu"
        palette.window: Theme.hover
        palette.base: Theme.hover
        palette.windowText: Theme.light
        palette.text: Theme.light
        palette.buttonText: Theme.light
        palette.light: Theme.line
        palette.midlight: Theme.line
        palette.mid: Theme.borderStrong
        palette.dark: Theme.borderStrong
        palette.highlight: Theme.blue
        palette.highlightedText: Theme.white
        onClosed: root.closed()

        Controls.MenuItem {
            objectName: "text_field_cut"
            text: "Recortar"
            enabled: !root.masked && root.input !== null && !root.input.readOnly && root.input.selectedText !== ""
            onTriggered: root.input.cut()
        }
        Controls.MenuItem {
            objectName: "text_field_copy"
            text: "Copiar"
            enabled: !root.masked && root.input !== null && root.input.selectedText !== ""
            onTriggered: root.input.copy()
        }
        Controls.MenuItem {
            objectName: "text_field_paste"
            text: "Colar"
            enabled: root.input !== null && !root.input.readOnly && root.input.canPaste
            onTriggered: root.input.paste()
        }
        Controls.MenuSeparator {}
        Controls.MenuItem {
            objectName: "text_field_select_all"
            text: "Selecionar tudo"
            enabled: root.input !== null && root.input.text !== ""
            onTriggered: root.input.selectAll()
        }
    }
}
