import QtQuick
import Halvo

// The two-click block button of a friends-panel row: the first click arms it (it widens to
// "Confirmar bloqueio" on dark red), the second blocks. The armed user id lives in the side
// panel (panel_host), so at most one button of the whole panel is armed.
PanelButton {
    id: button
    required property var panel_host
    required property string user_id
    readonly property bool armed: !!panel_host && panel_host.pending_block_user_id === user_id

    width: armed ? 118 : 26
    height: 26
    radius: 4
    idleColor: armed ? Theme.redDark : "transparent"
    hoverColor: armed ? Theme.redDark : Theme.redA33
    label: armed ? "Confirmar bloqueio" : "⛔"
    label_color: armed ? Theme.light : Theme.muted
    label_hover_color: armed ? Theme.light : Theme.red
    label_size: 10
    label_weight: Font.ExtraBold
    onClicked: {
        if (!panel_host) return
        if (armed) {
            panel_host.pending_block_user_id = ""
            panel_host.block_user(user_id)
        } else {
            panel_host.pending_block_user_id = user_id
        }
    }
}
