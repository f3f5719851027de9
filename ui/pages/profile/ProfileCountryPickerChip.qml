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
    border.color: selected ? "#3b82f6" : "#383838"
    idleColor: selected ? "#1d4ed8" : "#1b1b1b"
    hoverColor: selected ? "#1d4ed8" : "#222222"
    fade: 120
    onClicked: chosen(country)

    PlainText {
        id: label
        objectName: "country_chip_label"
        anchors.centerIn: parent
        text: chip.country
        font.pixelSize: 10
        font.weight: Font.Bold
        color: chip.selected ? "#ffffff" : "#d9d9d9"
    }
}
