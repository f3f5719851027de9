import QtQuick
import QtQuick.Controls as Controls
import Halvo

// A password input. Qt's text fields hand their text to accessibility (value and text
// interface) even in password mode, so the field is hidden from accessibility and a text-input
// node stands in for it: an editable-text, password-edit node named by `accessibleName` whose
// value is never the password. The typed text is `password` (deliberately not `text`).
FocusScope {
    id: field
    property alias password: input.text
    property alias placeholderText: input.placeholderText
    property string accessibleName: input.placeholderText
    property alias input: input
    signal accepted()

    implicitWidth: input.implicitWidth
    implicitHeight: input.implicitHeight

    Controls.TextField {
        id: input
        objectName: "password_input"
        anchors.fill: parent
        focus: true
        echoMode: TextInput.Password
        Accessible.ignored: true
        onAccepted: field.accepted()
    }

    TextInputNode {
        objectName: "password_node"
        anchors.fill: parent
        input: input
        password: true
        name: field.accessibleName
        Accessible.role: Accessible.EditableText
        onSet_text_requested: (value) => input.text = value
        onSelect_range_requested: (start, end) => input.select(character_index(start), character_index(end))
    }
}
