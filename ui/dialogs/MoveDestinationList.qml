import QtQuick
import QtQuick.Layouts
import Halvo

// The move dialog's destinations: one row per library folder except the one that already holds
// the game; "Nenhuma outra pasta de biblioteca configurada." when none is left.
ColumnLayout {
    id: list
    property var model
    property string game_id: ""
    // The game's current folder (<library folder>/<game id>).
    property string current_path: ""
    // Rows shown (the folder that holds the game is left out).
    property int shown_count: 0
    signal move_requested(string path)

    function strip(path) {
        let p = path
        while (p.length > 1 && p.endsWith("/")) p = p.slice(0, -1)
        return p
    }
    function holds_game(path) {
        return game_id !== "" && current_path !== "" && strip(path) + "/" + game_id === strip(current_path)
    }
    function recount() {
        let n = 0
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.visible) ++n
        }
        shown_count = n
    }
    onGame_idChanged: Qt.callLater(recount)
    onCurrent_pathChanged: Qt.callLater(recount)

    spacing: 8

    Repeater {
        id: rows
        objectName: "move_destination_rows"
        model: list.model
        onItemAdded: Qt.callLater(list.recount)
        onItemRemoved: Qt.callLater(list.recount)
        delegate: MoveDestinationRow {
            objectName: "move_destination_row_" + index
            visible: !list.holds_game(path)
            Layout.preferredWidth: 472
            Layout.minimumHeight: 64
            Layout.maximumHeight: 64
            onClicked: list.move_requested(path)
        }
    }

    Loader {
        objectName: "move_destination_empty_slot"
        active: list.shown_count === 0
        visible: active
        Layout.preferredWidth: 472
        Layout.minimumHeight: 60
        Layout.maximumHeight: 60
        sourceComponent: MoveDestinationEmptyText { objectName: "move_destination_empty" }
    }
}
