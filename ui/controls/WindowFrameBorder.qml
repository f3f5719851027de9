import QtQuick
import Halvo

// The 1 px border of a frameless window's rounded frame, drawn over the frame's content so that
// bars and panels that reach the edge do not hide it. Declare it as the frame's last child.
Rectangle {
    anchors.fill: parent
    z: 1
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: Theme.borderStrong
    antialiasing: true
}
