import QtQuick
import Halvo

// The checkout's red error line: a warning icon and the error text on one line.
Rectangle {
    id: notice
    property string text: ""
    implicitWidth: 432
    implicitHeight: 32
    radius: 6
    color: Theme.alpha(Theme.red, 0.13)
    border.width: 1
    border.color: Theme.red
    SvgIcon {
        x: 10; y: 9; width: 14; height: 14
        svg: Icons.warning
        color: Theme.redLight
    }
    PlainText {
        objectName: "checkout_error_text"
        x: 30
        width: notice.width - 30
        height: 32
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: notice.text
        font.pixelSize: 11
        font.weight: Font.Bold
        color: Theme.redLight
    }
}
