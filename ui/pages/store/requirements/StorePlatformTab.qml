import QtQuick
import Halvo

// One platform tab of the store game page's requirements: 70 x 24, blue while its platform is
// the selected one; a click selects it.
Rectangle {
    id: tab
    property string key: ""
    property string selected_key: ""
    signal picked(string key)

    width: 70
    height: 24
    radius: 4
    color: key === selected_key ? Theme.blueSelection : Theme.pressed

    MouseArea {
        objectName: "store_platform_tab_area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.picked(tab.key)
    }
    PlainText {
        objectName: "store_platform_tab_label"
        x: (70 - width) / 2
        y: (24 - height) / 2
        text: tab.key === "windows" ? "Windows" : "Linux"
        font.pixelSize: 11
        font.weight: Font.Bold
        color: Theme.white
    }
}
