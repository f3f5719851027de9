pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// A menu panel's drop shadow, laid over the panel's rectangle. The blur (DropShadow.qml's effects
// module brings the shader tools, and with the software scene graph a whole GL stack, into the
// process) is loaded only while `shown` and only where the scene graph draws shader effects;
// elsewhere `bands` layered translucent rectangles stand in, the first `band_drop` px down.
Item {
    id: shadow
    property bool shown: true
    property real corner_radius: 6
    property real offset_y: 6
    property real blur: 14
    property color shadow_color: Theme.alpha(Theme.shadow, 0.8)
    property int bands: 3
    property real band_drop: offset_y
    readonly property bool shader_effects: GraphicsInfo.api !== GraphicsInfo.Software

    Loader {
        objectName: "menu_shadow_blur"
        anchors.fill: parent
        active: shadow.shown && shadow.shader_effects
        source: QmlFiles.url("DropdownShadow")
        onLoaded: {
            item.corner_radius = Qt.binding(() => shadow.corner_radius)
            item.offset_y = Qt.binding(() => shadow.offset_y)
            item.blur = Qt.binding(() => shadow.blur)
            item.shadow_color = Qt.binding(() => shadow.shadow_color)
        }
    }
    Repeater {
        model: shadow.shader_effects ? 0 : shadow.bands
        Rectangle {
            required property int index
            x: -index * 2
            y: shadow.band_drop - index * 2
            width: shadow.width + index * 4
            height: shadow.height + index * 4
            radius: shadow.corner_radius + index * 2
            color: Theme.alpha(Theme.shadow, shadow.shadow_color.a / (2 + index * 2))
        }
    }
}
