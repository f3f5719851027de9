import QtQuick
import QtQuick.Layouts
import Halvo

// The footer's red "CANCELAR" button of a running or paused download; 48 px high and at least
// 150 px wide.
Rectangle {
    id: button
    signal clicked()

    implicitWidth: Math.ceil(Math.max(150, caption.implicitWidth))
    implicitHeight: 48
    Layout.minimumWidth: 150
    Layout.minimumHeight: 48
    Layout.maximumHeight: 48
    radius: 6
    color: Theme.red

    MouseArea {
        objectName: "library_cancel_area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    PlainText {
        id: caption
        objectName: "library_cancel_label"
        anchors.centerIn: parent
        text: "CANCELAR"
        color: Theme.white
        font.pixelSize: 15
        font.weight: 700
    }
}
