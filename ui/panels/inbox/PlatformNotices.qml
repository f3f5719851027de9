pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The platform notices panel: "Avisos da Plataforma", then the notices as cards (a notice about
// a game opens its store page) or the empty text. At most 420 high; the list scrolls within.
DropdownShell {
    id: panel
    required property var win
    readonly property var rows: win.state.inbox.announcements
    readonly property int count: rows && rows.count !== undefined ? rows.count : 0

    // The card click closes the panel and opens the game after the click has returned.
    function open_game(game_id) {
        panel.win.menu_action((s) => s.store.raise_open_store_game_from_library(game_id))
    }

    // Padding 10 and spacing 8 around the header, the separator and the block; the header
    // keeps its one-line height and the list takes what the 420 px cap leaves.
    panel_width: 340
    column_padding: 10
    column_spacing: 8
    panel_height: Math.min(420, column_height)
    readonly property real column_height: 20 + header.implicitHeight + 8 + 1 + 8
                                          + (count === 0 ? 48 : noticesList.contentHeight)

    PlainText {
        id: header
        objectName: "notices_header"
        Layout.preferredWidth: 320
        text: "Avisos da Plataforma"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
    }
    MenuSeparator { objectName: "notices_separator" }
    PlainText {
        objectName: "notices_empty"
        Layout.preferredWidth: 320
        Layout.preferredHeight: 48
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        visible: panel.count === 0
        text: panel.win.state.inbox.inbox_loading ? "Carregando..." : "Nenhum aviso no momento."
        color: Theme.muted
        font.pixelSize: 11
    }
    ListView {
        id: noticesList
        objectName: "notices_list"
        visible: panel.count > 0
        Layout.preferredWidth: 320
        // The list takes what the 420 px cap leaves below the header and scrolls beyond it.
        Layout.preferredHeight: Math.min(contentHeight, 420 - (panel.column_height - contentHeight))
        clip: true
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        model: panel.count > 0 ? panel.rows : null
        delegate: PlatformNoticeCard {
            objectName: "notice_card"
            width: 320
            height: implicitHeight
            onActivated: panel.open_game(game_id)
        }
    }
}
