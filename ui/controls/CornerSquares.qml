import QtQuick

// Squares again the corners of a rounded Rectangle that do not lie on a rounded corner of its
// window: a patch of the parent's colour over each corner not named round. A bar, a side panel or
// a footer that touches a window corner takes the window's radius and keeps only that corner
// round, so it stays inside the frame's arc. Declare it as the parent's first child, so that
// the parent's content paints over it.
Item {
    id: squares
    property bool round_top_left: false
    property bool round_top_right: false
    property bool round_bottom_left: false
    property bool round_bottom_right: false
    readonly property Rectangle frame: parent as Rectangle
    readonly property real r: frame ? frame.radius : 0
    readonly property color fill: frame ? frame.color : "transparent"

    anchors.fill: parent
    visible: r > 0

    Rectangle {
        visible: !squares.round_top_left
        width: squares.r; height: squares.r
        color: squares.fill
    }
    Rectangle {
        visible: !squares.round_top_right
        x: squares.width - squares.r
        width: squares.r; height: squares.r
        color: squares.fill
    }
    Rectangle {
        visible: !squares.round_bottom_left
        y: squares.height - squares.r
        width: squares.r; height: squares.r
        color: squares.fill
    }
    Rectangle {
        visible: !squares.round_bottom_right
        x: squares.width - squares.r; y: squares.height - squares.r
        width: squares.r; height: squares.r
        color: squares.fill
    }
}
