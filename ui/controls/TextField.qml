import QtQuick
import Halvo

// The single-line text field of the forms: a rounded frame whose border turns blue with the
// focus, the input, a placeholder shown while the text is empty and a clear button while the
// focused field holds text. With `input_type` "password" the characters are masked, there is no
// clear button, and an eye toggle shows or hides them while the focused field holds text (it
// hides them again when the field loses the focus). `text` is read and written by the host (it
// may bind it both ways); `edited` follows every change the user makes and `accepted` is raised
// by Enter unless the field is read-only. Right click, the Menu key and Shift+F10 open the
// editing menu, loaded on first use. set_text() replaces the text as an edit; select_range()
// selects between two UTF-8 byte offsets. Accessibility reaches both through the field's
// text-input node, which reports the placeholder as its name and the text as its value (never
// the text of a password field). Tab and Shift+Tab move the focus to the next or previous field
// in tree order; inside an item that declares `focus_fence` (a modal dialog) the order wraps
// around that item's fields and never reaches the fields behind it.
Rectangle {
    id: field
    property alias text: input.text
    property string placeholder_text: ""
    property real font_size: 13
    property string input_type: "text"
    property bool password_shown: false
    readonly property bool is_password: input_type === "password"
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

    function inside(item, root) {
        for (let p = item; p; p = p.parent)
            if (p === root) return true
        return false
    }

    // The next field of the focus chain in the given direction, kept inside the enclosing fence.
    function move_focus(forward) {
        let fence = null
        for (let p = field.parent; p && !fence; p = p.parent)
            if (p.focus_fence === true) fence = p
        let next = input.nextItemInFocusChain(forward)
        for (let hops = 0; fence && next && next !== input && !field.inside(next, fence) && hops < 1000; ++hops)
            next = next.nextItemInFocusChain(forward)
        if (next && next !== input)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    Item {
        anchors.fill: parent
        clip: true

        TextInput {
            id: input
            objectName: "text_field_input"
            x: 12
            width: Math.max(0, field.width - 24 - (clear.active || toggle.active ? 22 : 0))
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.white
            font.pixelSize: field.font_size
            selectionColor: Theme.blueSelection
            echoMode: field.is_password && !field.password_shown ? TextInput.Password : TextInput.Normal
            selectByMouse: true
            persistentSelection: menu.item !== null && menu.item.opened
            clip: true
            activeFocusOnTab: true
            onActiveFocusChanged: if (!activeFocus) field.password_shown = false
            onTextEdited: field.edited(text)
            onAccepted: if (!readOnly) field.accepted(text)
            Keys.onMenuPressed: menu.open_at(cursorRectangle.x, height)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                    menu.open_at(input.cursorRectangle.x, input.height)
                    event.accepted = true
                } else if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                           && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                    field.move_focus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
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
            password: field.is_password
            Accessible.role: Accessible.EditableText
            onSet_text_requested: (value) => field.set_text(value)
            onSelect_range_requested: (start, end) => field.select_range(start, end)
        }

        // The clear button, offered while a text field can be edited, has the focus and holds text.
        HostLoader {
            id: clear
            objectName: "text_field_clear_slot"
            host: field
            active: !field.is_password && field.enabled && !input.readOnly && input.activeFocus
                    && input.text !== ""
            x: field.width - 12 - 16
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ButtonBase {
                readonly property TextField text_field: (parent as HostLoader).host as TextField
                id: clearButton
                objectName: "text_field_clear"
                radius: 8
                idleColor: "transparent"
                hoverColor: Theme.line
                pressedColor: Theme.pressed
                onClicked: text_field.set_text("")
                SvgIcon {
                    x: 4; y: 4; width: 8; height: 8
                    svg: Icons.close
                    color: clearButton.hovered ? Theme.white : Theme.idle
                }
            }
        }

        // The show/hide toggle of a password field, offered while it has the focus and holds text.
        HostLoader {
            id: toggle
            objectName: "text_field_toggle_slot"
            host: field
            active: field.is_password && field.enabled && input.activeFocus && input.text !== ""
            x: field.width - 12 - 16
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ButtonBase {
                readonly property TextField text_field: (parent as HostLoader).host as TextField
                id: toggleButton
                objectName: "text_field_toggle"
                radius: 8
                idleColor: "transparent"
                hoverColor: Theme.line
                pressedColor: Theme.pressed
                onClicked: text_field.password_shown = !text_field.password_shown
                SvgIcon {
                    x: 2; y: 2; width: 12; height: 12
                    svg: toggleButton.text_field.password_shown ? Icons.eye_off : Icons.eye
                    color: toggleButton.hovered ? Theme.white : Theme.idle
                }
            }
        }

        HostLoader {
            objectName: "text_field_placeholder_slot"
            host: field
            active: input.text === "" && input.preeditText === ""
            x: input.x
            width: input.width
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: PlainText {
                readonly property TextField text_field: (parent as HostLoader).host as TextField
                objectName: "text_field_placeholder"
                text: text_field.placeholder_text
                color: Theme.muted
                font.pixelSize: text_field.font_size
                elide: Text.ElideRight
            }
        }
    }

    // The editing menu, made when it is first asked for: the standard controls it is built from
    // are then loaded only by the forms whose menu is used.
    Loader {
        id: menu
        objectName: "text_field_menu_slot"
        active: false
        source: QmlFiles.url("TextFieldMenu")
        onLoaded: {
            item.input = input
            item.masked = Qt.binding(() => field.is_password && !field.password_shown)
            item.closed.connect(() => { if (field.enabled) input.forceActiveFocus() })
        }
        function open_at(x, y) {
            menu.active = true
            menu.item.open_at(x, y)
        }
    }
}
