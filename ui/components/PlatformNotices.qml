import QtQuick
import QtQuick.Layouts
import Halvo

// The platform notices panel (its rows come with the inbox UI).
DropdownShell {
    id: panel
    required property var win
    panel_width: 340
    PlainText {
        objectName: "notices_header"
        Layout.preferredWidth: 320
        Layout.preferredHeight: 28
        verticalAlignment: Text.AlignVCenter
        text: "Avisos da Plataforma"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
    }
    MenuSeparator {}
    PlainText {
        objectName: "notices_empty"
        Layout.preferredWidth: 320
        Layout.preferredHeight: 48
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        visible: panel.win.state.announcements.count === undefined || panel.win.state.announcements.count === 0
        text: panel.win.state.inbox_loading ? "Carregando..." : "Nenhum aviso no momento."
        color: Theme.muted
        font.pixelSize: 11
    }
}
