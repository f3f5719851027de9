import QtQuick
import QtQuick.Controls as Controls
import Halvo

// The single-line text field of the forms: a rounded frame whose border turns blue with the
// focus, the input, a placeholder shown while the text is empty and a clear button while the
// focused field holds text. `text` is read and written by the host (it may bind it both ways);
// `edited` follows every change the user makes and `accepted` is raised by Enter unless the
// field is read-only. Right click, the Menu key and Shift+F10 open the editing menu.
// set_text() replaces the text as an edit; select_range() selects between two UTF-8 byte
// offsets. Accessibility reaches both through the field's text-input node, which reports the
// placeholder as its name and the text as its value.
Rectangle {
    id: field
    property alias text: input.text
    property string placeholder_text: ""
    property real font_size: 13
    property alias read_only: input.readOnly
    property alias input: input
    signal accepted(string text)
    signal edited(string text)

    implicitWidth: 160
    implicitHeight: 36
    color: Theme.bar
    radius: 6
    border.width: 1
    border.color: input.activeFocus ? Theme.blue : Theme.borderStrong
    opacity: enabled ? 1 : 0.5

    function set_text(value) {
        input.text = value
        field.edited(input.text)
    }

    function select_range(start, end) {
        input.select(node.character_index(start), node.character_index(end))
    }

    Item {
        anchors.fill: parent
        clip: true

        TextInput {
            id: input
            objectName: "text_field_input"
            x: 12
            width: Math.max(0, field.width - 24 - (clear.active ? 22 : 0))
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.white
            font.pixelSize: field.font_size
            selectionColor: Theme.blueSelection
            selectByMouse: true
            persistentSelection: menu.visible
            clip: true
            onTextEdited: field.edited(text)
            onAccepted: if (!readOnly) field.accepted(text)
            Keys.onMenuPressed: menu.open_at(cursorRectangle.x, height)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                    menu.open_at(input.cursorRectangle.x, input.height)
                    event.accepted = true
                }
            }
            Accessible.ignored: true
        }

        MouseArea {
            objectName: "text_field_menu_area"
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => {
                input.forceActiveFocus()
                menu.open_at(mouse.x - input.x, mouse.y - input.y)
            }
        }

        // The input as accessibility sees it: an editable text named by the placeholder whose
        // two actions, setting the value and selecting a range, go to set_text() and
        // select_range().
        TextInputNode {
            id: node
            objectName: "text_field_node"
            x: input.x
            y: input.y
            width: input.width
            height: input.height
            input: input
            name: field.placeholder_text
            Accessible.role: Accessible.EditableText
            onSet_text_requested: (value) => field.set_text(value)
            onSelect_range_requested: (start, end) => field.select_range(start, end)
        }

        // The clear button, offered while the field can be edited, has the focus and holds text.
        Loader {
            id: clear
            objectName: "text_field_clear_slot"
            active: field.enabled && !input.readOnly && input.activeFocus && input.text !== ""
            x: field.width - 12 - 16
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ButtonBase {
                id: clearButton
                objectName: "text_field_clear"
                radius: 8
                idleColor: "transparent"
                hoverColor: Theme.line
                pressedColor: Theme.pressed
                onClicked: field.set_text("")
                SvgIcon {
                    x: 4; y: 4; width: 8; height: 8
                    svg: Icons.close
                    color: clearButton.hovered ? Theme.white : Theme.idle
                }
            }
        }

        Loader {
            objectName: "text_field_placeholder_slot"
            active: input.text === "" && input.preeditText === ""
            x: input.x
            width: input.width
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: PlainText {
                objectName: "text_field_placeholder"
                text: field.placeholder_text
                color: Theme.muted
                font.pixelSize: field.font_size
                elide: Text.ElideRight
            }
        }
    }

    // The editing menu: cut, copy, paste and select all, each offered while it can act.
    Controls.Menu {
        id: menu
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

        function open_at(x, y) {
            menu.popup(input, x, y)
        }
        // The menu takes the keyboard while open; the field gets it back when it closes.
        onClosed: if (field.enabled) input.forceActiveFocus()

        Controls.MenuItem {
            objectName: "text_field_cut"
            text: "Recortar"
            enabled: !input.readOnly && input.selectedText !== ""
            onTriggered: input.cut()
        }
        Controls.MenuItem {
            objectName: "text_field_copy"
            text: "Copiar"
            enabled: input.selectedText !== ""
            onTriggered: input.copy()
        }
        Controls.MenuItem {
            objectName: "text_field_paste"
            text: "Colar"
            enabled: !input.readOnly && input.canPaste
            onTriggered: input.paste()
        }
        Controls.MenuSeparator {}
        Controls.MenuItem {
            objectName: "text_field_select_all"
            text: "Selecionar tudo"
            enabled: input.text !== ""
            onTriggered: input.selectAll()
        }
    }
}
