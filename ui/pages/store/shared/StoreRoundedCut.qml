import QtQuick
import QtQuick.Shapes
import Halvo

// Cuts what lies under it to a rounded rectangle without a shader: the four corners outside the
// arcs are painted in the colour behind the box (`outside`), then the box's border is drawn on
// top, so square children (a picture, a hover fill, a separator) stop at the rounded edge.
// Lay it over the box, as its last child or above its rows.
Item {
    id: cut
    property real radius: 8
    property color outside: Theme.bar
    property real border_width: 1
    property color border_color: Theme.border

    readonly property real r: Math.max(0, Math.min(radius, width / 2, height / 2))

    Shape {
        objectName: "rounded_cut_corners"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: cut.outside
            // Top-left, top-right, bottom-right, bottom-left: each from the box corner to the arc
            // and along it back.
            startX: 0; startY: 0
            PathLine { x: cut.r; y: 0 }
            PathArc { x: 0; y: cut.r; radiusX: cut.r; radiusY: cut.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: 0 }
            PathMove { x: cut.width; y: 0 }
            PathLine { x: cut.width; y: cut.r }
            PathArc { x: cut.width - cut.r; y: 0; radiusX: cut.r; radiusY: cut.r; direction: PathArc.Counterclockwise }
            PathLine { x: cut.width; y: 0 }
            PathMove { x: cut.width; y: cut.height }
            PathLine { x: cut.width - cut.r; y: cut.height }
            PathArc { x: cut.width; y: cut.height - cut.r; radiusX: cut.r; radiusY: cut.r; direction: PathArc.Counterclockwise }
            PathLine { x: cut.width; y: cut.height }
            PathMove { x: 0; y: cut.height }
            PathLine { x: 0; y: cut.height - cut.r }
            PathArc { x: cut.r; y: cut.height; radiusX: cut.r; radiusY: cut.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: cut.height }
        }
    }
    Rectangle {
        objectName: "rounded_cut_border"
        anchors.fill: parent
        color: "transparent"
        radius: cut.radius
        border.width: cut.border_width
        border.color: cut.border_color
        antialiasing: true
    }
}
