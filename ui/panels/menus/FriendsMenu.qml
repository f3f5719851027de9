import QtQuick
import Halvo

HeaderMenu {
    id: menu
    panel_width: 240
    panel_height: 236
    readonly property int count: state.side_panel.friends_count

    component PresenceEntry: MenuEntry {
        id: pe
        property string key
        property color dot
        // The label and check mark of the current entry; the dot keeps its own colour.
        property color current_color: dot
        // Inline components do not see this file's ids: the menu comes in as a property.
        property var owner
        readonly property bool current: owner.state.presence_choice === key
        text_x: 24
        text_weight: current ? Font.Bold : Font.DemiBold
        text_color: current ? current_color : Theme.light
        hover_text_color: current ? current_color : Theme.white
        onTriggered: owner.win.set_presence(key)
        Rectangle { objectName: pe.objectName + "_dot"; x: 8; y: 10; width: 8; height: 8; radius: 4; color: pe.dot }
        Loader {
            objectName: pe.objectName + "_mark_slot"
            active: pe.current
            x: pe.text_item.x + pe.text_item.implicitWidth + 8; y: 0
            sourceComponent: PlainText {
                objectName: "presence_mark"
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: "✓"
                color: pe.current_color
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
    }

    MenuEntry {
        objectName: "friends_list_entry"
        text: menu.count <= 0 ? "Ver Lista de Amigos (0 amigos)"
            : "Ver Lista de Amigos (" + menu.count + (menu.count === 1 ? " amigo)" : " amigos)")
        onTriggered: menu.win.menu_action((s) => s.side_panel.raise_open_friends_window())
    }
    MenuEntry { objectName: "friends_send_request"; text: "Enviar Pedido de Amizade"; onTriggered: menu.win.menu_action((s) => s.side_panel.raise_open_friends_window()) }
    MenuEntry { objectName: "friends_edit_profile"; text: "Editar Nome / Avatar"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Profile)) }
    MenuSeparator {}
    PresenceEntry { objectName: "presence_online"; text: "Disponível"; owner: menu; key: Presence.online; dot: Theme.blue; current_color: Theme.blueLight }
    PresenceEntry { objectName: "presence_away"; text: "Ausente"; owner: menu; key: Presence.away; dot: Theme.amber }
    PresenceEntry { objectName: "presence_invisible"; text: "Invisível"; owner: menu; key: Presence.invisible; dot: Theme.idle }
    PresenceEntry { objectName: "presence_offline"; text: "Offline"; owner: menu; key: Presence.offline; dot: Theme.borderStrong; current_color: Theme.muted }
}
