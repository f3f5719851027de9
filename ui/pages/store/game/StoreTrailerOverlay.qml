import QtQuick
import Halvo

// The trailer panel over the store game page's media frame: a translucent layer, a blue round
// play button in the middle and "Assistir ao trailer no YouTube" near the bottom; a click anywhere
// opens the trailer's watch page in the browser. The page creates it while the trailer is the
// selected media item and the game has one.
Rectangle {
    id: overlay
    required property MainWindowState state
    property string watch_url: ""
    property real media_width: 0
    property real media_height: 0
    readonly property bool hovered: area.containsMouse

    width: media_width
    height: media_height
    color: hovered ? Theme.shadowA30 : Theme.shadowA50

    MouseArea {
        id: area
        objectName: "store_trailer_area"
        width: overlay.media_width
        height: overlay.media_height
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: overlay.state.store.raise_open_store_web_page(overlay.watch_url)
    }
    Rectangle {
        objectName: "store_trailer_play"
        x: (overlay.media_width - 64) / 2
        y: (overlay.media_height - 64) / 2
        width: 64
        height: 64
        radius: 32
        color: overlay.hovered ? Theme.blue : Theme.blueSelection
        SvgIcon {
            objectName: "store_trailer_play_icon"
            x: 22
            y: 20
            width: 24
            height: 24
            svg: Icons.play_triangle
            color: Theme.white
        }
    }
    PlainText {
        objectName: "store_trailer_label"
        x: (overlay.media_width - width) / 2
        y: overlay.media_height - 34
        text: "Assistir ao trailer no YouTube"
        font.pixelSize: 12
        font.weight: Font.Bold
        color: Theme.white
    }
}
