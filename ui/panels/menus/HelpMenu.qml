import QtQuick
import Halvo

HeaderMenu {
    id: menu
    panel_width: 220; panel_height: 236
    MenuEntry { objectName: "help_support"; text: "Suporte"; onTriggered: menu.win.menu_action((s) => s.raise_open_support()) }
    MenuEntry { objectName: "help_privacy"; text: "Política de Privacidade"; onTriggered: menu.win.menu_action((s) => s.raise_open_privacy_policy()) }
    MenuEntry { objectName: "help_legal"; text: "Informações Legais"; onTriggered: menu.win.menu_action((s) => s.raise_open_legal_info()) }
    MenuEntry { objectName: "help_agreement"; text: "Acordo de Assinatura"; onTriggered: menu.win.menu_action((s) => s.raise_open_subscriber_agreement()) }
    MenuSeparator {}
    MenuEntry { objectName: "help_logs"; text: "Relatório do Sistema"; onTriggered: menu.win.menu_action((s) => s.raise_open_logs_folder()) }
    MenuEntry { objectName: "help_system_info"; text: "Informações do Sistema"; onTriggered: menu.win.menu_action((s) => s.raise_open_system_info()) }
    MenuSeparator {}
    MenuEntry { objectName: "help_about"; text: "Sobre o HalvoLauncher"; onTriggered: menu.win.menu_action((s) => s.raise_open_about()) }
}
