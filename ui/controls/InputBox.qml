import QtQuick
import Halvo

// The compact single-line text box of the dark theme. `edited` follows every user change;
// set_text() replaces the text and raises `edited`; select_range() selects between two UTF-8
// byte offsets. Tab and Shift+Tab move the focus along the window's fields in tree order.
// Accessibility reaches both through the box's text-input node.
Rectangle {
    id: box
    property alias text: input.text
    property string placeholder: ""
    property alias input: input
    signal edited()

    color: Theme.bar
    radius: 6
    border.width: 1
    border.color: input.activeFocus ? Theme.blue : Theme.borderStrong

    function set_text(value) {
        input.text = value
        box.edited()
    }

    function select_range(start, end) {
        input.select(node.character_index(start), node.character_index(end))
    }

    Item {
        anchors.fill: parent

        TextInput {
            id: input
            objectName: "input_box_input"
            x: 12
            width: Math.max(0, box.width - 24)
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.white
            font.pixelSize: 13
            selectionColor: Theme.blueSelection
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            onTextEdited: box.edited()
            Accessible.ignored: true
        }

        // The input as accessibility sees it: an editable text named by the placeholder whose
        // two actions, setting the value and selecting a range, go to set_text() and
        // select_range().
        TextInputNode {
            id: node
            objectName: "input_box_node"
            x: input.x
            y: input.y
            width: input.width
            height: input.height
            input: input
            name: box.placeholder
            Accessible.role: Accessible.EditableText
            onSet_text_requested: (value) => box.set_text(value)
            onSelect_range_requested: (start, end) => box.select_range(start, end)
        }

        HostLoader {
            objectName: "input_box_placeholder_slot"
            host: box
            active: input.text === ""
            x: input.x
            width: input.width
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: PlainText {
                readonly property InputBox input_box: (parent as HostLoader).host as InputBox
                objectName: "input_box_placeholder"
                text: input_box.placeholder
                color: Theme.muted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
    }
}
