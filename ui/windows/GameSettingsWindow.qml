import QtQuick
import QtQuick.Layouts
import Halvo

// One game's properties window: the title bar, the tab sidebar ("Geral", "Arquivos instalados",
// "Betas"), the page of the current tab (only that one exists) and the footer with the status
// line, "Fechar" and "Salvar". 760 x 540, frameless.
FramedWindow {
    id: root
    required property GameSettingsWindowState state
    // Closing destroys the window and what it held; the next opening makes it again.
    readonly property bool released_when_hidden: true

    readonly property string gear_icon: Icons.properties_gear
    readonly property string folder_icon: Icons.properties_folder
    readonly property string flame_icon: Icons.properties_flame

    title: root.state.game_name + " - Propriedades"
    width: 760; height: 540
    minimumWidth: 760; maximumWidth: 760
    minimumHeight: 540; maximumHeight: 540

    name: "game_settings"
    frame_name: "game_settings_panel"
    strip_name: "game_settings_accent"
    border_name: "game_settings_panel_border"
    footer_name: "game_settings_footer"
    frame_color: Theme.bar
    frame_border_color: Theme.borderStrong
    separator_color: Theme.pressed
    accent_color: Theme.blue
    accent_edge_color: "transparent"
    bar_title: root.state.game_name
    bar_subtitle: "Propriedades do jogo"
    bar_icon: root.gear_icon
    onClose_requested: root.state.raise_close()
    onMinimize_requested: root.state.raise_minimize()

    // One sidebar entry: the bar, the icon and the label, highlighted while its tab is current.
    component TabEntry: Rectangle {
        id: entry
        property int index
        property string label
        property string icon
        property int current_tab: -1
        readonly property bool selected: current_tab === index
        signal clicked()
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        radius: 6
        color: selected ? Theme.pressed : entryArea.containsMouse ? Theme.hover : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
        PointerArea {
            id: entryArea
            objectName: entry.objectName + "_area"
            onClicked: entry.clicked()
        }
        Rectangle {
            objectName: entry.objectName + "_bar"
            y: 9; width: 3; height: 18
            radius: 2
            color: entry.selected ? Theme.blue : "transparent"
        }
        SvgIcon {
            objectName: entry.objectName + "_icon"
            x: 14; y: 11; width: 14; height: 14
            svg: entry.icon
            color: entry.selected ? Theme.blueLight : Theme.idle
        }
        // A label wider than its 128 px (a long one in bold) takes a smaller size, down to 10 px,
        // so that it ends inside the entry.
        PlainText {
            objectName: entry.objectName + "_label"
            x: 38; width: 128; height: 36
            verticalAlignment: Text.AlignVCenter
            text: entry.label
            color: entry.selected ? Theme.white : Theme.light
            font.pixelSize: 12
            font.weight: entry.selected ? 700 : 500
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
    }

    RowLayout {
        objectName: "game_settings_middle"
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 0

        Rectangle {
            objectName: "game_settings_sidebar"
            Layout.preferredWidth: 190
            Layout.minimumWidth: 190
            Layout.maximumWidth: 190
            Layout.fillHeight: true
            color: Theme.bar
            ColumnLayout {
                x: 12; y: 12
                width: parent.width - 24
                spacing: 4
                TabEntry {
                    objectName: "tab_general"
                    index: 0
                    current_tab: root.state.current_tab
                    label: "Geral"
                    icon: root.gear_icon
                    onClicked: root.state.current_tab = 0
                }
                TabEntry {
                    objectName: "tab_files"
                    index: 1
                    current_tab: root.state.current_tab
                    label: "Arquivos instalados"
                    icon: root.folder_icon
                    onClicked: root.state.current_tab = 1
                }
                TabEntry {
                    objectName: "tab_betas"
                    index: 2
                    current_tab: root.state.current_tab
                    label: "Betas"
                    icon: root.flame_icon
                    onClicked: {
                        root.state.current_tab = 2
                        root.state.raise_load_betas()
                    }
                }
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.pressed
        }
        Item {
            objectName: "game_settings_content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            HostLoader {
                objectName: "general_tab_slot"
                host: root
                anchors.fill: parent
                active: root.state.current_tab === 0
                sourceComponent: GeneralTab {
                    readonly property GameSettingsWindow game_settings_window: (parent as HostLoader).host as GameSettingsWindow
                    objectName: "general_tab"
                    settings: game_settings_window.state
                }
            }
            HostLoader {
                objectName: "files_tab_slot"
                host: root
                anchors.fill: parent
                active: root.state.current_tab === 1
                sourceComponent: InstalledFilesTab {
                    readonly property GameSettingsWindow game_settings_window: (parent as HostLoader).host as GameSettingsWindow
                    objectName: "files_tab"
                    settings: game_settings_window.state
                }
            }
            HostLoader {
                objectName: "betas_tab_slot"
                host: root
                anchors.fill: parent
                active: root.state.current_tab === 2
                sourceComponent: BetasTab {
                    readonly property GameSettingsWindow game_settings_window: (parent as HostLoader).host as GameSettingsWindow
                    objectName: "betas_tab"
                    settings: game_settings_window.state
                }
            }
        }
    }

    footer: RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 10
        PlainText {
            objectName: "game_settings_status"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            text: root.state.status_message
            color: Theme.green
            font.pixelSize: 11
        }
        FormButton {
            objectName: "game_settings_close"
            Layout.preferredWidth: implicitWidth
            text: "Fechar"
            onClicked: root.state.raise_close()
        }
        FormButton {
            objectName: "game_settings_save"
            Layout.preferredWidth: implicitWidth
            filled: true
            text: "Salvar"
            onClicked: root.state.raise_save(root.state.launch_options, root.state.show_console)
        }
    }
}
