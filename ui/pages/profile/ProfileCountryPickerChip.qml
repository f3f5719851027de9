import QtQuick
import Halvo

// One country of the edit form's picker; selected while it equals the form's country.
ButtonBase {
    id: chip
    property string country: ""
    property bool selected: false
    signal chosen(string country)

    implicitHeight: 28
    implicitWidth: label.implicitWidth + 16
    radius: 4
    border.width: 1
    border.color: selected ? Theme.blue : Theme.borderStrong
    idleColor: selected ? Theme.blueDark : Theme.hover
    hoverColor: selected ? Theme.blueDark : Theme.line
    fade: 120
    onClicked: chosen(country)

    PlainText {
        id: label
        objectName: "country_chip_label"
        anchors.centerIn: parent
        text: chip.country
        font.pixelSize: 10
        font.weight: Font.Bold
        color: chip.selected ? Theme.white : Theme.light
    }
}
