import QtQuick
import Halvo

// The 28 x 28 close button of the main window's dialogs: a cross that turns white over Theme.pressed
// while hovered.
ButtonBase {
    id: button
    width: 28
    height: 28
    radius: 4
    fade: 120
    idleColor: "transparent"
    hoverColor: Theme.pressed
    SvgIcon {
        x: 8; y: 8; width: 12; height: 12
        svg: Icons.close
        color: button.hovered ? Theme.white : Theme.idle
    }
}
