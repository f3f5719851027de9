import QtQuick
import Halvo

// One screenshot's tile in the store game page's thumbnail strip (media item index + 1): dimmed
// to 75 % and unframed unless it is the selected item; a click selects it.
Item {
    id: tile
    required property MainWindowState state
    required property int index
    property var image
    readonly property int item_number: Math.min(index + 1, 2147483647)
    readonly property bool selected: state.store.store_game_view_index === item_number

    width: 112
    height: 64
    opacity: selected ? 1.0 : 0.75

    Rectangle {
        objectName: "store_screenshot_tile_frame"
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: tile.selected ? Theme.blue : "transparent"
        Item {
            anchors.fill: parent
            clip: true
            StoreGameCoverBox {
                width: 112
                height: 64
                image: tile.image
                corner_radius: 4
            }
            MouseArea {
                objectName: "store_screenshot_tile_area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.state.store.store_game_view_index = tile.item_number
            }
        }
    }
}
