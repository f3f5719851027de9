import QtQuick
import Qt5Compat.GraphicalEffects

// The header menus' drop shadow: the panel's shape blurred, 6 px down, 14 px blur, black at 80 %.
// The opaque panel drawn above covers all but the blur.
Item {
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: 6
        color: "#000000"
        visible: false
    }
    DropShadow {
        objectName: "dropdown_shadow"
        anchors.fill: shape
        source: shape
        horizontalOffset: 0
        verticalOffset: 6
        radius: 14
        samples: 29
        color: Qt.rgba(0, 0, 0, 0.8)
        transparentBorder: true
        cached: true
    }
}
