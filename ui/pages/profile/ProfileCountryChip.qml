import QtQuick
import QtQuick.Layouts
import Halvo

// The country beside the profile name; the flag of Brazil only for "Brasil".
Rectangle {
    id: chip
    property string country: ""
    implicitHeight: 22
    implicitWidth: row.implicitWidth + 16
    color: Theme.line
    border.width: 1
    border.color: Theme.blueA45
    radius: 4

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Loader {
            objectName: "profile_country_flag_slot"
            active: chip.country === "Brasil"
            visible: active
            Layout.preferredWidth: active ? 12 : 0
            Layout.preferredHeight: 12
            sourceComponent: SvgIcon { objectName: "profile_country_flag"; width: 12; height: 12; svg: Icons.flag_brazil }
        }
        PlainText {
            objectName: "profile_country_text"
            text: chip.country
            font.pixelSize: 11
            font.weight: Font.Bold
            color: Theme.blueLight
        }
    }
}
