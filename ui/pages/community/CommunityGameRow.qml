import QtQuick
import Halvo

// A store game on the community page: title and tagline, then "NA BIBLIOTECA" in green when the
// account owns it, else its price in blue. A click anywhere opens its store page. The catalog
// row names them `owned` and `price_text`.
Rectangle {
    id: row
    required property var game
    required property int row_index
    signal open_store_game(string game_id)

    readonly property bool owned: game !== null && game !== undefined && game.owned === true
    function field(name) { return game && game[name] !== undefined && game[name] !== null ? String(game[name]) : "" }

    implicitWidth: 12 + 12 + status.implicitWidth + 12
    implicitHeight: 48
    radius: 6
    color: touch.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: touch
        objectName: "community_game_area"
        onClicked: row.open_store_game(row.field("id"))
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
            text: row.field("title")
            color: Theme.white
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "community_game_tagline"
            width: parent.width
            elide: Text.ElideRight
            text: row.field("tagline")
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
        text: row.owned ? "NA BIBLIOTECA" : row.field("price_text")
        color: row.owned ? Theme.green : Theme.blueLight
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
