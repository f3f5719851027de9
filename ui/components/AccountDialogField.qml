import QtQuick
import QtQuick.Layouts
import Halvo

// A labelled field of the account dialog's forms: the label (12 px, #A3A3A3) over a 38 px text
// field, or a password field when `password` is set. `text` is what was typed.
ColumnLayout {
    id: group
    property string label: ""
    property string placeholder: ""
    property bool password: false
    property string field_name: ""
    readonly property string text: password ? (passwordLoader.item ? passwordLoader.item.password : "")
                                            : (boxLoader.item ? boxLoader.item.text : "")
    property string bound_text: ""
    signal accepted()
    signal edited(string text)
    spacing: 6

    function set_text(value) {
        if (boxLoader.item) boxLoader.item.text = value
    }

    PlainText {
        text: group.label
        color: Theme.idle
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    Loader {
        id: boxLoader
        active: !group.password
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: active ? 38 : 0
        sourceComponent: TextField {
            objectName: group.field_name
            placeholder_text: group.placeholder
            text: group.bound_text
            onEdited: (value) => group.edited(value)
        }
    }
    Loader {
        id: passwordLoader
        active: group.password
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: active ? 38 : 0
        sourceComponent: PasswordField {
            objectName: group.field_name
            placeholderText: group.placeholder
            input.color: Theme.white
            input.placeholderTextColor: Theme.muted
            input.font.pixelSize: 13
            input.leftPadding: 12
            input.background: Rectangle {
                color: Theme.bar
                radius: 6
                border.width: 1
                border.color: parent && parent.activeFocus ? Theme.blue : Theme.borderStrong
            }
            onAccepted: group.accepted()
        }
    }
}
