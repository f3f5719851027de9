import QtQuick
import Halvo

// Stand-in for a page or dialog whose own component is not part of the frame.
Item {
    property string title
    PlainText {
        anchors.centerIn: parent
        text: parent.title
        color: Theme.muted
        font.pixelSize: 13
        font.weight: Font.Bold
    }
}
