import QtQuick
import Halvo

// The game detail's 52 px header: the game's name, its version badge and "Verificar Updates",
// which asks for the library again.
Rectangle {
    id: header

    // The main window's state.
    required property MainWindowState state

    color: Theme.bar

    Row {
        x: 24
        height: 52
        spacing: 12

        PlainText {
            objectName: "library_detail_title"
            height: 52
            text: header.state.selected_game_name
            color: Theme.white
            font.pixelSize: 18
            font.weight: 800
            verticalAlignment: Text.AlignVCenter
        }
        Rectangle {
            objectName: "library_detail_version_badge"
            y: 14
            width: 60
            height: 24
            radius: 4
            color: Theme.line

            PlainText {
                objectName: "library_detail_version"
                anchors.centerIn: parent
                text: header.state.library.selected_game_version
                color: Theme.idle
                font.pixelSize: 11
                font.weight: 600
            }
        }
    }
    Rectangle {
        id: refresh_button
        objectName: "library_refresh_button"
        x: Math.max(0, header.width - 24 - 140)
        y: 9
        width: 140
        height: 34
        radius: 4
        color: refresh_area.containsMouse ? Theme.pressed : Theme.line
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        PointerArea {
            id: refresh_area
            objectName: "library_refresh_area"
            onClicked: header.state.library.raise_refresh_library()
        }
        PlainText {
            objectName: "library_refresh_label"
            anchors.centerIn: parent
            text: "Verificar Updates"
            color: Theme.light
            font.pixelSize: 12
            font.weight: 400
        }
    }
}
