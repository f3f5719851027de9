import QtQuick
import Halvo

// A text tab of the store: blue while it is the current tab or under the pointer, else grey.
// The host gives the size (its label's natural width by default) and handles `clicked`.
Item {
    id: tab
    property string label: ""
    property bool active: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: text.implicitWidth
    implicitHeight: 44

    PointerArea {
        id: area
        objectName: "store_tab_area"
        onClicked: tab.clicked()
    }

    PlainText {
        id: text
        objectName: "store_tab_text"
        x: (tab.implicitWidth - width) / 2
        y: (tab.height - height) / 2
        text: tab.label
        color: tab.active || area.containsMouse ? Theme.blueLight : Theme.idle
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        maximumLineCount: 1
    }
}
