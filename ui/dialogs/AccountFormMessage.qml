import QtQuick
import Halvo

// The message line of the account dialog's forms: plain red text, wrapped; absent when empty.
Loader {
    id: slot
    property string text: ""
    active: text !== ""
    visible: active
    sourceComponent: PlainText {
        objectName: "message_text"
        width: slot.width
        text: slot.text
        color: Theme.red
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
