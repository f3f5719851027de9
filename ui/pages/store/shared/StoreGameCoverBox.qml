import QtQuick
import QtQuick.Shapes
import Halvo

// A game's picture scaled to cover the box (the fallback picture while the first has no pixels)
// over a dark diagonal gradient; while neither has pixels, the title centred in light, heavy text
// wrapped 8 px inside the box. Everything is cut to the box.
Item {
    id: box
    property var image
    property var fallback_image
    property string title: ""
    property real title_font_size: 14
    property real corner_radius: 0
    // The top corners only rounded (a picture atop a rounded card).
    property bool square_bottom: false
    readonly property bool has_picture: primary.source_width > 0 || fallback.source_width > 0
    // The 135 degree gradient runs from the top-left to the bottom-right corner's perpendicular,
    // half the sum of the sides long on each axis, through the box's centre.
    readonly property real gradient_reach: (width + height) / 4

    Shape {
        objectName: "cover_box_background"
        anchors.fill: parent
        ShapePath {
            id: fill
            readonly property real r: Math.max(0, Math.min(box.corner_radius, box.width / 2,
                                                           box.height / 2))
            readonly property real rb: box.square_bottom ? 0 : r
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: box.width / 2 - box.gradient_reach; y1: box.height / 2 - box.gradient_reach
                x2: box.width / 2 + box.gradient_reach; y2: box.height / 2 + box.gradient_reach
                GradientStop { position: 0; color: Theme.pressed }
                GradientStop { position: 0.55; color: Theme.hover }
                GradientStop { position: 1; color: Theme.backdrop }
            }
            startX: fill.r; startY: 0
            PathLine { x: box.width - fill.r; y: 0 }
            PathArc { x: box.width; y: fill.r; radiusX: fill.r; radiusY: fill.r }
            PathLine { x: box.width; y: box.height - fill.rb }
            PathArc { x: box.width - fill.rb; y: box.height; radiusX: fill.rb; radiusY: fill.rb }
            PathLine { x: fill.rb; y: box.height }
            PathArc { x: 0; y: box.height - fill.rb; radiusX: fill.rb; radiusY: fill.rb }
            PathLine { x: 0; y: fill.r }
            PathArc { x: fill.r; y: 0; radiusX: fill.r; radiusY: fill.r }
        }
    }

    Item {
        objectName: "cover_box_clip"
        anchors.fill: parent
        clip: true

        PlainText {
            objectName: "cover_box_title"
            visible: !box.has_picture
            x: 8
            width: Math.max(0, box.width - 16)
            y: (box.height - height) / 2
            text: box.title
            color: Theme.light
            font.pixelSize: box.title_font_size
            font.weight: Font.Black
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Binding { target: primary; property: "image"; value: box.image; when: box.image !== undefined && box.image !== null }
        Binding { target: fallback; property: "image"; value: box.fallback_image; when: box.fallback_image !== undefined && box.fallback_image !== null }

        ClippedImage {
            id: primary
            objectName: "cover_box_image"
            anchors.fill: parent
            visible: source_width > 0
            radius: box.corner_radius
            square_bottom: box.square_bottom
        }
        ClippedImage {
            id: fallback
            objectName: "cover_box_fallback_image"
            anchors.fill: parent
            visible: primary.source_width === 0 && source_width > 0
            radius: box.corner_radius
            square_bottom: box.square_bottom
        }
    }
}
