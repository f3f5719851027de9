import QtQuick
import Halvo

// A game's picture clipped to `corner_radius` (the fallback picture while the first has no
// pixels); while neither has pixels, a dark gradient with the title centred in light, heavy
// text wrapped 8 px inside the box.
Item {
    id: box
    property var image
    property var fallback_image
    property string title: ""
    property real title_font_size: 14
    property real corner_radius: 0
    readonly property bool has_picture: primary.source_width > 0 || fallback.source_width > 0

    Rectangle {
        objectName: "cover_box_placeholder"
        visible: !box.has_picture
        anchors.fill: parent
        radius: box.corner_radius
        gradient: Gradient {
            GradientStop { position: 0; color: "#2b2b2b" }
            GradientStop { position: 1; color: "#151515" }
        }
        PlainText {
            objectName: "cover_box_title"
            anchors.centerIn: parent
            width: Math.max(0, box.width - 16)
            text: box.title
            color: Theme.light
            font.pixelSize: box.title_font_size
            font.weight: Font.Black
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Binding { target: primary; property: "image"; value: box.image; when: box.image !== undefined && box.image !== null }
    Binding { target: fallback; property: "image"; value: box.fallback_image; when: box.fallback_image !== undefined && box.fallback_image !== null }

    ClippedImage {
        id: primary
        objectName: "cover_box_image"
        anchors.fill: parent
        visible: source_width > 0
        radius: box.corner_radius
    }
    ClippedImage {
        id: fallback
        objectName: "cover_box_fallback_image"
        anchors.fill: parent
        visible: primary.source_width === 0 && source_width > 0
        radius: box.corner_radius
    }
}
