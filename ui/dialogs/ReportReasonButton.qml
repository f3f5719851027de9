import QtQuick
import Halvo

// One reason button of the report dialog.
ButtonBase {
    id: button
    property string text
    height: 32
    radius: 5
    border.width: 1
    border.color: Theme.borderStrong
    idleColor: Theme.line
    hoverColor: Theme.pressed
    pressedColor: Theme.pressed

    PlainText {
        objectName: button.objectName ? button.objectName + "_label" : ""
        text: button.text
        color: Theme.white
        font.pixelSize: 12
        font.weight: Font.DemiBold
        x: (button.width - width) / 2
        y: (32 - height) / 2
    }
}
