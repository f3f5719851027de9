import QtQuick
import Halvo

// An inline SVG icon (white strokes) tinted with `color`; a graphic without a name.
SvgIconItem {
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
