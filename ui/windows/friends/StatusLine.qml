import QtQuick
import QtQuick.Layouts
import Halvo

// The friends window's one-line status bar: the message centred on a blue strip, 28 high.
Rectangle {
    id: line
    property string message: ""
    implicitHeight: 28
    implicitWidth: text.implicitWidth + 24
    color: Theme.alpha(Theme.blueDark, 0.13)

    Rectangle {
        x: 0; y: 27; width: parent.width; height: 1
        color: Theme.alpha(Theme.blueDark, 0.4)
    }
    PlainText {
        id: text
        objectName: "status_line_text"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 24)
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: line.message
        font.pixelSize: 11
        font.weight: 700
        color: Theme.blueLight
        elide: Text.ElideRight
    }
}
