import QtQuick
import Halvo

// A count pill of the friends panel header: "3 amigos" in blue or "2 pendente(s)" in amber;
// `tint` gives the text colour, the fill at 13 % and the border at `border_alpha`.
Rectangle {
    id: badge
    property string text
    property color tint: Theme.blueLight
    property color base: Theme.blue
    property real border_alpha: 0.33
    property alias text_item: label

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 20
    height: 20
    radius: 10
    color: Qt.rgba(base.r, base.g, base.b, 33 / 255)
    border.width: 1
    border.color: Qt.rgba(base.r, base.g, base.b, Math.round(border_alpha * 255 - 0.001) / 255)

    PlainText {
        id: label
        objectName: badge.objectName ? badge.objectName + "_text" : ""
        x: 8
        height: 20
        verticalAlignment: Text.AlignVCenter
        text: badge.text
        color: badge.tint
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
