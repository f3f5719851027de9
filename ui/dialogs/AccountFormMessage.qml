import QtQuick
import Halvo

// The message line of the account dialog's forms: plain red text, wrapped; absent when empty.
Loader {
    id: slot
    property string text: ""
    active: text !== ""
    visible: active
    sourceComponent: PlainText {
        readonly property AccountFormMessage account_form_message: parent as AccountFormMessage
        objectName: "message_text"
        width: account_form_message.width
        text: account_form_message.text
        color: Theme.red
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
