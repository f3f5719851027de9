import QtQuick
import Halvo

// A store game on the community page: title and tagline, then "NA BIBLIOTECA" in green when the
// account owns it, else its price in blue. A click anywhere opens its store page. The catalog
// row names them `owned` and `price_text`.
Rectangle {
    id: row
    // The StoreGameItem row's roles the row shows; `game_id` is its id.
    required property string game_id
    required property string title
    required property string tagline
    required property string price_text
    required property bool owned
    required property int row_index
    signal open_store_game(string game_id)

    implicitWidth: 12 + 12 + status.implicitWidth + 12
    implicitHeight: 48
    radius: 6
    color: touch.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: touch
        objectName: "community_game_area"
        onClicked: row.open_store_game(row.game_id)
    }
    Column {
        x: 12
        width: status.x - 12 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PlainText {
            objectName: "community_game_title"
            width: parent.width
            elide: Text.ElideRight
            text: row.title
            color: Theme.white
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "community_game_tagline"
            width: parent.width
            elide: Text.ElideRight
            text: row.tagline
            color: Theme.idle
            font.pixelSize: 11
        }
    }
    PlainText {
        id: status
        objectName: "community_game_status"
        x: row.width - 12 - width
        height: row.height
        verticalAlignment: Text.AlignVCenter
        text: row.owned ? "NA BIBLIOTECA" : row.price_text
        color: row.owned ? Theme.green : Theme.blueLight
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
