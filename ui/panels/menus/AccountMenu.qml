import QtQuick
import Halvo

// The brand ("HALVOLAUNCHER") menu.
HeaderMenu {
    id: menu
    panel_width: 210
    panel_height: 226
    MenuEntry { objectName: "account_switch"; text: "Trocar Conta"; onTriggered: menu.win.menu_action((s) => s.account.raise_switch_account()) }
    MenuEntry { objectName: "account_sign_out"; text: "Finalizar Sessão"; onTriggered: menu.win.menu_action((s) => s.account.raise_sign_out()) }
    MenuEntry { objectName: "account_sign_out_all"; text: "Sair de todos os dispositivos"; onTriggered: menu.win.menu_action((s) => s.account.raise_sign_out_all_devices()) }
    MenuEntry {
        objectName: "account_presence"
        readonly property string target: menu.state.presence_choice === Presence.offline ? Presence.online : Presence.offline
        text: menu.state.presence_choice === Presence.offline ? "Ficar Online" : "Ficar Offline"
        onTriggered: menu.win.set_presence(target)
    }
    MenuSeparator {}
    MenuEntry {
        objectName: "account_update"
        text: menu.state.update_available ? "Atualizar o HalvoLauncher agora" : "Verificar se há atualizações..."
        text_color: menu.state.update_available ? Theme.green : Theme.light
        hover_text_color: menu.state.update_available ? Theme.green : Theme.white
        text_weight: menu.state.update_available ? Font.Bold : Font.DemiBold
        idleColor: menu.state.update_available ? Theme.hover : "transparent"
        hoverColor: menu.state.update_available ? Theme.pressed : Theme.line
        onTriggered: menu.win.menu_action((s) => s.library.raise_refresh_library())
    }
    MenuEntry { objectName: "account_settings"; text: "Configurações"; onTriggered: menu.win.menu_action((s) => s.raise_open_settings()) }
    MenuSeparator {}
    MenuEntry { objectName: "account_exit"; text: "Sair do HalvoLauncher"; destructive: true; onTriggered: menu.win.menu_action((s) => s.raise_exit_launcher()) }
}
