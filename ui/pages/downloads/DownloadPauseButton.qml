import QtQuick
import QtQuick.Layouts
import Halvo

// The downloads page's pause/resume button: the pause glyph and "PAUSAR DOWNLOAD" while the
// download runs, the play glyph and "RETOMAR DOWNLOAD" while it is paused.
ButtonBase {
    id: button
    property bool paused: false

    readonly property string pause_glyph: Icons.pause_filled
    readonly property string play_glyph: Icons.play_triangle

    implicitWidth: label.implicitWidth + 48
    implicitHeight: 32
    radius: 4
    border.width: 1
    border.color: Theme.blueA87
    idleColor: Theme.bar
    hoverColor: Theme.line
    pressedColor: hoverColor
    fade: 120

    SvgIcon {
        objectName: "download_pause_icon"
        x: 14; y: 10; width: 12; height: 12
        svg: button.paused ? button.play_glyph : button.pause_glyph
        color: Theme.blueLight
    }
    PlainText {
        id: label
        objectName: "download_pause_label"
        x: 34
        height: 32
        text: button.paused ? "RETOMAR DOWNLOAD" : "PAUSAR DOWNLOAD"
        font.pixelSize: 11
        font.weight: Font.Bold
        color: Theme.white
        verticalAlignment: Text.AlignVCenter
    }
}
