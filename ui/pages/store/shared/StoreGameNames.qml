import QtQuick
import Halvo

// A store game's title (14 px extra bold) over its genres (11 px grey), each on one elided line,
// 3 px apart. `name` names the two lines (`<name>_title`, `<name>_genres`).
Column {
    id: names
    property var game: ({})
    property string name: ""

    width: parent ? parent.width : 0
    spacing: 3
    PlainText {
        objectName: names.name + "_title"
        width: parent.width
        text: names.game.title || ""
        font.pixelSize: 14
        font.weight: Font.ExtraBold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainText {
        objectName: names.name + "_genres"
        width: parent.width
        text: names.game.genres_text || ""
        color: Theme.idle
        font.pixelSize: 11
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
