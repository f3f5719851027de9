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
        readonly property ProfileCardEmpty profile_card_empty: parent as ProfileCardEmpty
        objectName: profile_card_empty.name
        text: profile_card_empty.text
        font.pixelSize: 11
        color: Theme.muted
    }
}
