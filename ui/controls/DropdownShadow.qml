import QtQuick
import Qt5Compat.GraphicalEffects

// A menu panel's drop shadow: the panel's shape blurred and moved down. The opaque panel drawn
// above covers all but the blur. The header menus keep the defaults (radius 6, 6 px down, 14 px
// blur, black at 80 %).
Item {
    property real corner_radius: 6
    property real offset_y: 6
    property real blur: 14
    property color shadow_color: Qt.rgba(0, 0, 0, 0.8)
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: parent.corner_radius
        color: "#000000"
        visible: false
    }
    DropShadow {
        objectName: "dropdown_shadow"
        anchors.fill: shape
        source: shape
        horizontalOffset: 0
        verticalOffset: parent.offset_y
        radius: parent.blur
        samples: 2 * Math.ceil(parent.blur) + 1
        color: parent.shadow_color
        transparentBorder: true
        cached: true
    }
}
