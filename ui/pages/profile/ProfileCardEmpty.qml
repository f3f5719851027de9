import QtQuick
import QtQuick.Layouts
import Halvo

// A profile card's empty line, shown while `shown`: 11 px grey text. `name` names the text; its
// slot is `<name>_slot`.
Loader {
    id: slot
    property string name: ""
    property string text: ""
    property bool shown: false

    objectName: name + "_slot"
    active: shown
    visible: active
    Layout.fillWidth: true
    sourceComponent: PlainText {
        objectName: slot.name
        text: slot.text
        font.pixelSize: 11
        color: Theme.muted
    }
}
