import QtQuick
import QtQuick.Layouts
import Halvo

// "Região: <country>" under the status card's presence; the flag of Brazil only for "Brasil".
RowLayout {
    id: line
    property string country: ""
    spacing: 6
    Loader {
        objectName: "profile_region_flag_slot"
        active: line.country === "Brasil"
        visible: active
        Layout.preferredWidth: active ? 12 : 0
        Layout.maximumWidth: 12
        Layout.preferredHeight: 12
        sourceComponent: SvgIcon { objectName: "profile_region_flag"; width: 12; height: 12; svg: Icons.flag_brazil }
    }
    PlainText {
        objectName: "profile_region_text"
        Layout.fillWidth: true
        text: "Região: " + line.country
        font.pixelSize: 11
        color: Theme.idle
    }
}
