import QtQuick
import Halvo

// One game of the library sidebar: a 32 px cover tile (the picture, else the title in small
// letters), the title and the install status. A left click selects the game; a right-button
// release selects it too and opens the game's context menu on the page.
Rectangle {
    id: row
    // The `library_games` row's roles (game_id, name, status, image, available, selected) and
    // its index.
    required property string game_id
    required property string name
    required property string status
    required property var image
    required property bool available
    required property bool selected
    required property int index
    // The library page: its select_game request and its context-menu values.
    // Untyped: as LibraryPage it would make LibraryPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page

    readonly property string title: name
    readonly property alias hovered: area.containsMouse

    width: 208
    height: 48
    radius: 6
    border.color: Theme.blue
    border.width: selected ? 1 : 0
    color: selected ? Theme.line : area.containsMouse ? Theme.hover : "transparent"
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    function open_menu() {
        const p = row.page
        if (!p) return
        const id = game_id
        p.select_game(id)
        p.context_menu_game_id = id
        p.context_menu_game_title = row.title
        p.context_menu_game_installed = row.status === "Instalado"
        p.context_menu_game_available = row.available
        p.context_menu_x = 210
        // The row's slot in the list (56 px a row, from 48), kept inside the page area.
        p.context_menu_y = Math.max(Math.min(row.index * 56 + 48, p.content_height - 280), 16)
        p.context_menu_open = true
    }

    PointerArea {
        id: area
        objectName: row.objectName ? row.objectName + "_area" : ""
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton || !row.page) return
            row.page.context_menu_open = false
            row.page.select_game(row.game_id)
        }
        onReleased: (mouse) => {
            if (mouse.button === Qt.RightButton && containsMouse) row.open_menu()
        }
    }

    Rectangle {
        objectName: "library_row_tile"
        x: 8
        y: 8
        width: 32
        height: 32
        radius: 4
        color: Theme.pressed

        ImageProbe { id: probe; source_image: row.image }
        Loader {
            id: cover_slot
            objectName: "library_row_cover"
            active: probe.source_width > 0
            anchors.fill: parent
            sourceComponent: ClippedImage { radius: 4 }
        }
        Binding {
            target: cover_slot.item
            property: "image"
            value: row.image
            when: cover_slot.item !== null
        }
        HostLoader {
            objectName: "library_row_placeholder"
            host: row
            active: probe.source_width <= 0
            x: 2
            width: 28
            height: item ? (item as Item).height : 0
            y: (32 - height) / 2
            sourceComponent: PlainText {
                readonly property LibraryGameRow library_game_row: (parent as HostLoader).host as LibraryGameRow
                width: 28
                height: implicitHeight
                text: library_game_row.title
                font.pixelSize: 8
                font.weight: 800
                color: Theme.idle
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Item {
        id: column
        objectName: "library_row_texts"
        x: 50
        width: 146
        height: 48
        readonly property real block: title_text.height + 2 + status_text.height

        PlainText {
            id: title_text
            objectName: "library_row_title"
            y: (48 - column.block) / 2
            width: column.width
            text: row.title
            font.pixelSize: 14
            font.weight: row.selected ? 700 : 500
            color: row.selected ? Theme.white : Theme.light
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            id: status_text
            objectName: "library_row_status"
            y: title_text.y + title_text.height + 2
            width: column.width
            text: row.status
            font.pixelSize: 11
            color: row.available ? Theme.muted : Theme.redLight
            elide: Text.ElideRight
        }
    }
}
