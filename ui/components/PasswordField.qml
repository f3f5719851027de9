import QtQuick
import QtQuick.Controls

// A password input. Qt's text fields hand their text to accessibility (value and text
// interface) even in password mode, and an editable-text node answers with any `text` property
// it has. So the field itself is hidden from accessibility and this item stands in for it: an
// editable-text, password-edit node named by `accessibleName`, whose value is never the
// password. The typed text is `password` (deliberately not `text`).
FocusScope {
    id: field
    property alias password: input.text
    property alias placeholderText: input.placeholderText
    property string accessibleName: input.placeholderText
    property alias input: input
    signal accepted()

    implicitWidth: input.implicitWidth
    implicitHeight: input.implicitHeight

    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName
    Accessible.passwordEdit: true
    Accessible.focusable: true
    Accessible.focused: input.activeFocus

    TextField {
        id: input
        objectName: "password_input"
        anchors.fill: parent
        focus: true
        echoMode: TextInput.Password
        Accessible.ignored: true
        onAccepted: field.accepted()
    }
}
