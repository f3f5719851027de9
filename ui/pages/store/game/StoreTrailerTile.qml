import QtQuick
import Halvo

// The trailer's tile in the store game page's thumbnail strip: the trailer still (or "Trailer"
// until it has loaded) under a play mark, outlined in blue while the trailer is the selected
// media item; a click selects it.
Rectangle {
    id: tile
    required property MainWindowState state
    property var image
    readonly property bool selected: state.store.store_game_view_index === 0

    width: 112
    height: 64
    color: "transparent"
    radius: 4
    border.width: 2
    border.color: selected ? Theme.blue : "transparent"

    Item {
        anchors.fill: parent
        clip: true
        StoreGameCoverBox {
            objectName: "store_trailer_tile_cover"
            width: 112
            height: 64
            image: tile.image
            title: "Trailer"
            title_font_size: 10
            corner_radius: 4
        }
        SvgIcon {
            objectName: "store_trailer_tile_play"
            x: 48
            y: 24
            width: 16
            height: 16
            svg: Icons.play_triangle
            color: Theme.white
        }
        MouseArea {
            objectName: "store_trailer_tile_area"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.state.store.store_game_view_index = 0
        }
    }
}
