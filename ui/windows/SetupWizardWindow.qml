import QtQuick
import QtQuick.Layouts
import Halvo

// The setup wizard: a side panel with the logo and the four steps, a header with minimise and
// close (no close while installing), one page per step (welcome and terms, options, installing,
// done) and the footer buttons of the step. 760 x 540, frameless.
Window {
    id: root
    required property SetupWizardWindowState state
    readonly property int step: state.current_step

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Instalação do HalvoLauncher"
    color: "transparent"
    width: 760; height: 540
    minimumWidth: 760; maximumWidth: 760
    minimumHeight: 540; maximumHeight: 540

    component SetupWizardStep: Item {
        id: step_item
        property int step_number
        property string label
        property int current_step
        readonly property bool is_current: step_number === current_step
        readonly property bool is_done: step_number < current_step
        width: parent ? parent.width : 180
        height: 40
        Rectangle {
            id: dot
            objectName: "wizard_step_dot_" + step_item.step_number
            x: 0; anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28; radius: 14
            color: step_item.is_done ? Theme.green : step_item.is_current ? Theme.blue : Theme.line
            PlainText {
                anchors.centerIn: parent
                text: step_item.is_done ? "✓" : String(step_item.step_number)
                font.pixelSize: 13; font.weight: 800
            }
        }
        PlainText {
            objectName: "wizard_step_label_" + step_item.step_number
            anchors.left: dot.right; anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: step_item.label
            color: step_item.is_current ? Theme.white : step_item.is_done ? Theme.light : Theme.muted
            font.pixelSize: 13
            font.weight: step_item.is_current ? 700 : 500
        }
    }
    component SetupSectionHeading: PlainText {
        color: "#6f6f6f"
        font.pixelSize: 11; font.weight: 800
        font.letterSpacing: 0.6
    }
    component SetupOptionRow: Rectangle {
        id: option
        property string label
        property string description
        property bool checked
        signal toggled()
        implicitHeight: 50
        radius: 8
        color: option_area.containsMouse ? Theme.line : Theme.hover
        border.color: Theme.border
        Rectangle {
            objectName: option.objectName + "_box"
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18; radius: 4
            color: option.checked ? Theme.blue : "transparent"
            border.color: option.checked ? Theme.blue : Theme.borderStrong
            border.width: 2
            PlainText { anchors.centerIn: parent; visible: option.checked; text: "✓"; font.pixelSize: 12; font.weight: 800 }
        }
        Column {
            x: 42; anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 54
            spacing: 1
            PlainText { text: option.label; font.pixelSize: 13; font.weight: 700; width: parent.width; elide: Text.ElideRight }
            PlainText { text: option.description; color: Theme.muted; font.pixelSize: 11; width: parent.width; elide: Text.ElideRight }
        }
        MouseArea {
            id: option_area
            objectName: option.objectName + "_area"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: option.toggled()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.bar
        border.color: Theme.border
        border.width: 1
        clip: true

        Rectangle {
            id: side
            objectName: "wizard_side_panel"
            width: 220; height: parent.height
            color: Theme.hover
            WindowDragArea { anchors.fill: parent }
            Column {
                x: 20; y: 24
                width: parent.width - 40
                spacing: 8
                Row {
                    spacing: 10
                    HalvoLogo {
                        objectName: "wizard_logo"
                        width: 32; height: 32; radius: 8; letterSize: 18
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "HalvoLauncher"
                    }
                    PlainText { anchors.verticalCenter: parent.verticalCenter; text: "HalvoLauncher"; font.pixelSize: 15; font.weight: 800 }
                }
                Item { width: 1; height: 24 }
                SetupWizardStep { step_number: 1; label: "Boas-vindas"; current_step: root.step }
                SetupWizardStep { step_number: 2; label: "Opções"; current_step: root.step }
                SetupWizardStep { step_number: 3; label: "Instalação"; current_step: root.step }
                SetupWizardStep { step_number: 4; label: "Concluído"; current_step: root.step }
            }
        }

        Item {
            id: header
            objectName: "wizard_header"
            anchors.left: side.right; anchors.right: parent.right
            height: 44
            WindowDragArea { anchors.fill: parent }
            Row {
                anchors.right: parent.right; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                ButtonBase {
                    objectName: "wizard_minimize"
                    width: 30; height: 30; radius: 6
                    hoverColor: Theme.line
                    onClicked: root.state.raise_minimize()
                    SvgIcon { anchors.centerIn: parent; width: 14; height: 14; svg: Icons.minimize
                        Accessible.role: Accessible.Graphic; Accessible.name: "Minimizar" }
                }
                ButtonBase {
                    objectName: "wizard_close"
                    visible: root.step !== 3
                    width: 30; height: 30; radius: 6
                    hoverColor: Theme.redDark
                    onClicked: root.state.raise_cancel()
                    SvgIcon { anchors.centerIn: parent; width: 14; height: 14; svg: Icons.close
                        Accessible.role: Accessible.Graphic; Accessible.name: "Fechar" }
                }
            }
        }

        Item {
            id: page_area
            objectName: "wizard_page_area"
            anchors.left: side.right; anchors.right: parent.right
            anchors.top: header.bottom; anchors.bottom: footer.top
            anchors.leftMargin: 32; anchors.rightMargin: 32

            Loader {
                anchors.fill: parent
                active: root.step === 1
                sourceComponent: Column {
                    objectName: "wizard_welcome_page"
                    spacing: 14
                    PlainText { text: "Bem-vindo ao HalvoLauncher"; font.pixelSize: 22; font.weight: 800 }
                    PlainText {
                        width: parent.width
                        text: "Este assistente instala o HalvoLauncher no seu computador e prepara a sua biblioteca de jogos."
                        color: Theme.light; font.pixelSize: 13; wrapMode: Text.Wrap
                    }
                    Rectangle {
                        width: parent.width; height: 170; radius: 8
                        color: Theme.hover; border.color: Theme.border
                        Flickable {
                            anchors.fill: parent; anchors.margins: 12
                            contentHeight: terms.implicitHeight
                            clip: true
                            PlainText {
                                id: terms
                                width: parent.width
                                text: "Termos de uso\n\nAo instalar e usar o HalvoLauncher você concorda em utilizá-lo de acordo com as regras da plataforma Halvo, " +
                                      "a manter sua conta segura e a respeitar os direitos dos jogos adquiridos. O launcher se atualiza e mantém seus jogos " +
                                      "conforme as opções escolhidas a seguir."
                                color: Theme.light; font.pixelSize: 12; wrapMode: Text.Wrap
                            }
                        }
                    }
                    SetupOptionRow {
                        objectName: "wizard_terms"
                        width: parent.width
                        label: "Li e aceito os termos de uso"
                        description: "Necessário para continuar."
                        checked: root.state.terms_accepted
                        onToggled: root.state.terms_accepted = !root.state.terms_accepted
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 2
                sourceComponent: Column {
                    objectName: "wizard_options_page"
                    spacing: 10
                    SetupSectionHeading { text: "PASTA DA BIBLIOTECA" }
                    Row {
                        width: parent.width
                        spacing: 8
                        TextField {
                            objectName: "wizard_library_folder"
                            width: parent.width - browse.width - 8; height: 36
                            text: root.state.library_folder
                            onEdited: (value) => root.state.library_folder = value
                        }
                        DialogButton {
                            id: browse
                            objectName: "wizard_browse"
                            text: "Procurar..."; min_width: 110; height: 36
                            background: hovered ? Theme.pressed : Theme.line
                            onClicked: root.state.raise_browse_library_folder()
                        }
                    }
                    PlainText {
                        objectName: "wizard_install_dir"
                        width: parent.width
                        text: "O HalvoLauncher será instalado em: " + root.state.launcher_install_dir
                        color: Theme.muted; font.pixelSize: 11; elide: Text.ElideMiddle
                    }
                    SetupSectionHeading { text: "OPÇÕES"; topPadding: 6 }
                    SetupOptionRow {
                        objectName: "wizard_desktop_shortcut"
                        width: parent.width
                        label: "Criar atalho na Área de Trabalho"
                        checked: root.state.create_desktop_shortcut
                        onToggled: root.state.create_desktop_shortcut = !root.state.create_desktop_shortcut
                    }
                    SetupOptionRow {
                        objectName: "wizard_menu_shortcut"
                        width: parent.width
                        label: "Criar atalho no Menu de Aplicativos"
                        checked: root.state.create_menu_shortcut
                        onToggled: root.state.create_menu_shortcut = !root.state.create_menu_shortcut
                    }
                    SetupOptionRow {
                        objectName: "wizard_start_with_system"
                        width: parent.width
                        label: "Iniciar com o sistema"
                        description: "Abre em segundo plano, sem mostrar a janela."
                        checked: root.state.start_with_system
                        onToggled: root.state.start_with_system = !root.state.start_with_system
                    }
                    SetupOptionRow {
                        objectName: "wizard_auto_update"
                        width: parent.width
                        label: "Atualizar automaticamente"
                        description: "Instala novas versões quando nenhum jogo estiver aberto."
                        checked: root.state.auto_update
                        onToggled: root.state.auto_update = !root.state.auto_update
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 3
                sourceComponent: Column {
                    objectName: "wizard_progress_page"
                    spacing: 14
                    PlainText {
                        text: root.state.error_text.length > 0 ? "Falha na instalação" : "Instalando o HalvoLauncher"
                        font.pixelSize: 22; font.weight: 800
                    }
                    PlainText {
                        objectName: "wizard_status"
                        width: parent.width
                        text: root.state.status_text
                        color: Theme.light; font.pixelSize: 13; elide: Text.ElideRight
                    }
                    Rectangle {
                        objectName: "wizard_progress_bar"
                        width: parent.width; height: 10; radius: 5
                        color: Theme.line
                        Rectangle {
                            objectName: "wizard_progress_fill"
                            height: parent.height; radius: 5
                            color: root.state.error_text.length > 0 ? Theme.red : Theme.blue
                            width: parent.width * Math.max(0, Math.min(1, root.state.install_progress))
                            Behavior on width { NumberAnimation { duration: 200 } }
                        }
                    }
                    PlainText {
                        objectName: "wizard_error"
                        visible: root.state.error_text.length > 0
                        width: parent.width
                        text: root.state.error_text
                        color: "#f87171"; font.pixelSize: 12; wrapMode: Text.Wrap
                        maximumLineCount: 6; elide: Text.ElideRight
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: root.step === 4
                sourceComponent: Column {
                    objectName: "wizard_done_page"
                    spacing: 14
                    PlainText { text: "Instalação concluída!"; font.pixelSize: 22; font.weight: 800 }
                    PlainText {
                        width: parent.width
                        text: "O HalvoLauncher está pronto. Sua biblioteca fica em: " + root.state.library_folder
                        color: Theme.light; font.pixelSize: 13; wrapMode: Text.Wrap
                    }
                    SetupSectionHeading { text: "PRÓXIMO PASSO" }
                    SetupOptionRow {
                        objectName: "wizard_launch"
                        width: parent.width
                        label: "Abrir o HalvoLauncher agora"
                        checked: root.state.launch_automatically
                        onToggled: root.state.launch_automatically = !root.state.launch_automatically
                    }
                }
            }
        }

        Item {
            id: footer
            objectName: "wizard_footer"
            anchors.left: side.right; anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 64
            Row {
                anchors.right: parent.right; anchors.rightMargin: 32
                y: 13
                spacing: 10
                DialogButton {
                    objectName: "wizard_back"
                    visible: root.step === 2
                    text: "Voltar"; min_width: 110
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.current_step = 1
                }
                DialogButton {
                    objectName: "wizard_cancel"
                    visible: root.step === 1 || root.step === 2
                    text: "Cancelar"; min_width: 110
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_cancel()
                }
                DialogButton {
                    objectName: "wizard_next"
                    visible: root.step === 1
                    text: "Próximo"
                    enabled: root.state.terms_accepted
                    background: enabled ? (hovered ? Theme.blueLight : Theme.blue) : Theme.line
                    onClicked: root.state.current_step = 2
                }
                DialogButton {
                    objectName: "wizard_install"
                    visible: root.step === 2
                    text: "Instalar"
                    enabled: root.state.library_folder.trim().length > 0
                    background: enabled ? (hovered ? Theme.blueLight : Theme.blue) : Theme.line
                    onClicked: root.state.raise_start_install(root.state.library_folder, root.state.create_desktop_shortcut,
                                                              root.state.create_menu_shortcut, root.state.start_with_system,
                                                              root.state.auto_update)
                }
                DialogButton {
                    objectName: "wizard_back_to_options"
                    visible: root.step === 3 && root.state.error_text.length > 0
                    text: "Voltar às opções"
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: { root.state.error_text = ""; root.state.current_step = 2 }
                }
                DialogButton {
                    objectName: "wizard_finish"
                    visible: root.step === 4
                    text: "Concluir"
                    background: hovered ? Theme.blueLight : Theme.blue
                    onClicked: root.state.raise_finish(root.state.launch_automatically)
                }
            }
        }
    }
}
