import QtQuick
import QtQuick.Layouts
import Halvo

// A labelled field of the account dialog's forms: the label (12 px, #A3A3A3) over a 38 px text
// field, masked with its show/hide toggle when `password` is set. `text` is what was typed.
ColumnLayout {
    id: group
    property string label: ""
    property string placeholder: ""
    property bool password: false
    // A hint-like label: 11 px in the default weight instead of 12 px semi-bold.
    property bool minor_label: false
    property string field_name: ""
    readonly property string text: box.text
    property string bound_text: ""
    signal accepted()
    signal edited(string text)
    spacing: 6

    function set_text(value) {
        if (!group.password) box.text = value
    }

    PlainText {
        objectName: group.field_name + "_label"
        text: group.label
        color: Theme.idle
        font.pixelSize: group.minor_label ? 11 : 12
        font.weight: group.minor_label ? Font.Normal : Font.DemiBold
    }
    TextField {
        id: box
        objectName: group.field_name
        input_type: group.password ? "password" : "text"
        placeholder_text: group.placeholder
        text: group.bound_text
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        onEdited: (value) => group.edited(value)
        onAccepted: if (group.password) group.accepted()
    }
}
