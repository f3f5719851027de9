import QtQuick
import Halvo

// A button of a window's title bar: a rounded face (radius 4) with a centred glyph that turns
// from `icon_color` to `icon_hover_color` under the pointer, fading over `icon_fade` ms when it
// is above 0. `icon_name` names the glyph.
ButtonBase {
    id: button
    property string icon: ""
    property string icon_name: ""
    property real icon_x: 8.5
    property real icon_y: 8.5
    property real icon_size: 11
    property color icon_color: Theme.idle
    property color icon_hover_color: Theme.white
    property int icon_fade: fade

    radius: 4
    border.width: 0
    SvgIcon {
        objectName: button.icon_name
        x: button.icon_x; y: button.icon_y
        width: button.icon_size; height: button.icon_size
        svg: button.icon
        color: button.hovered ? button.icon_hover_color : button.icon_color
        Behavior on color { enabled: button.icon_fade > 0; ColorAnimation { duration: button.icon_fade; easing.type: Easing.Linear } }
    }
}
