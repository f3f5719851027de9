import QtQuick
import Halvo

// The trash button of a comment the signed-in user may remove.
ButtonBase {
    id: button
    width: 24; height: 24
    radius: 4
    idleColor: "transparent"
    hoverColor: Theme.redA21
    fade: 120
    SvgIcon {
        objectName: "profile_comment_delete_icon"
        x: 6; y: 6; width: 12; height: 12
        svg: Icons.trash
        color: button.hovered ? Theme.red : Theme.muted
    }
}
