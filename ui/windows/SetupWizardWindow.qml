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

    Rectangle {
        objectName: "wizard_frame"
        anchors.fill: parent
        radius: 12
        color: Theme.hover
        border.color: Theme.borderStrong
        border.width: 1
        clip: true

        SetupWizardSidePanel {
            id: side
            objectName: "wizard_side_panel"
            width: 210; height: parent.height
            current_step: root.step
        }
        Rectangle {
            objectName: "wizard_side_divider"
            x: side.width; width: 1; height: parent.height
            color: Theme.pressed
        }

        WindowTitleBar {
            id: header
            objectName: "wizard_header"
            anchors.left: side.right; anchors.leftMargin: 1; anchors.right: parent.right
            implicitHeight: 44
            color: "transparent"
            badge: false
            drag_name: ""
            buttons_right: 12
            fade: 100
            buttons.button_width: 26
            buttons.button_height: 26
            buttons.icon_x: 7.5
            buttons.icon_y: 7.5
            buttons.minimize_name: "wizard_minimize"
            buttons.minimize_icon_name: "wizard_minimize_icon"
            buttons.minimize_hover_color: Theme.line
            buttons.minimize_pressed_color: Theme.pressed
            buttons.close_name: "wizard_close"
            buttons.close_icon_name: "wizard_close_icon"
            buttons.close_hover_color: Theme.red
            buttons.show_close: root.step !== 3
            buttons.icon_color: Theme.idle
            buttons.icon_hover_color: Theme.white
            onMinimize: root.state.raise_minimize()
            onClose: root.state.raise_cancel()
        }

        Item {
            id: page_area
            objectName: "wizard_page_area"
            anchors.left: side.right; anchors.right: parent.right
            anchors.top: header.bottom; anchors.bottom: footer.top; anchors.bottomMargin: 1
            anchors.leftMargin: 29; anchors.rightMargin: 28

            HostLoader {
                host: root
                anchors.fill: parent
                active: root.step === 1
                sourceComponent: ColumnLayout {
                    id: wizard_welcome_page
                    readonly property SetupWizardWindow setup_wizard_window: (parent as HostLoader).host as SetupWizardWindow
                    objectName: "wizard_welcome_page"
                    spacing: 12
                    PlainText {
                        objectName: "wizard_welcome_heading"
                        text: "Bem-vindo ao HalvoLauncher"; font.pixelSize: 22; font.weight: 800
                    }
                    PlainText {
                        objectName: "wizard_welcome_intro"
                        Layout.fillWidth: true
                        text: "Em poucos passos o HalvoLauncher fica pronto para baixar, atualizar e jogar os jogos da Halvo Studios. Leia os termos abaixo para continuar."
                        color: Theme.idle; font.pixelSize: 13; wrapMode: Text.WordWrap
                    }
                    Rectangle {
                        objectName: "wizard_terms_frame"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 6
                        color: Theme.bar; border.color: Theme.border
                        clip: true
                        Flickable {
                            anchors.fill: parent; anchors.margins: 14
                            contentHeight: terms_column.implicitHeight
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            Column {
                                id: terms_column
                                width: parent.width
                                spacing: 8
                                PlainText {
                                    objectName: "wizard_terms_title"
                                    text: "TERMOS E REGRAS DE UTILIZAÇÃO"
                                    color: Theme.light; font.pixelSize: 12; font.weight: 800
                                }
                                PlainText {
                                    objectName: "wizard_terms_body"
                                    width: parent.width
                                    text: "1. LICENÇA DE USO: o HalvoLauncher dá acesso oficial ao download dos jogos distribuídos na plataforma, à verificação da integridade deles (SHA-256) e às suas atualizações.\n\n" +
                                          "2. INTEGRIDADE DOS ARQUIVOS: é proibido modificar, fazer engenharia reversa ou adulterar os arquivos de programa dos jogos para obter vantagens indevidas ou contornar mecanismos de segurança.\n\n" +
                                          "3. ATUALIZAÇÕES: o launcher verifica novas versões do cliente e dos jogos; no próximo passo você escolhe se as atualizações do launcher são instaladas automaticamente.\n\n" +
                                          "4. ARMAZENAMENTO LOCAL: os jogos são instalados na pasta que você escolher no próximo passo."
                                    color: Theme.idle; font.pixelSize: 12; wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                    SetupOptionRow {
                        objectName: "wizard_terms"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        label: "Li e concordo com os Termos e Regras de Utilização"
                        checked: wizard_welcome_page.setup_wizard_window.state.terms_accepted
                        onToggled: wizard_welcome_page.setup_wizard_window.state.terms_accepted = !wizard_welcome_page.setup_wizard_window.state.terms_accepted
                    }
                }
            }
            HostLoader {
                host: root
                anchors.fill: parent
                active: root.step === 2
                sourceComponent: Column {
                    readonly property SetupWizardWindow setup_wizard_window: (parent as HostLoader).host as SetupWizardWindow
                    id: options_page
                    objectName: "wizard_options_page"
                    readonly property SetupWizardWindowState wizard: setup_wizard_window.state
                    spacing: 6
                    PlainText {
                        objectName: "wizard_options_title"
                        text: "Opções de instalação"; font.pixelSize: 22; font.weight: 800
                    }
                    PlainText {
                        objectName: "wizard_options_subtitle"
                        text: "Tudo isso pode ser alterado depois em Configurações."
                        color: Theme.idle; font.pixelSize: 13
                    }
                    Item { width: 1; height: 8 }
                    SetupSectionHeading { objectName: "wizard_library_heading"; text: "BIBLIOTECA DE JOGOS" }
                    Row {
                        width: parent.width
                        spacing: 8
                        TextField {
                            objectName: "wizard_library_folder"
                            width: parent.width - browse.width - 8; height: 36
                            text: options_page.wizard.library_folder
                            onEdited: (value) => options_page.wizard.library_folder = value
                        }
                        DialogButton {
                            id: browse
                            objectName: "wizard_browse"
                            text: "Procurar..."; min_width: 110; width: 110; height: 36
                            label_size: 13; label_weight: 600; label_color: Theme.light
                            border.width: 1; border.color: Theme.borderStrong
                            background: hovered ? Theme.pressed : Theme.line
                            onClicked: options_page.wizard.raise_browse_library_folder()
                        }
                    }
                    PlainText {
                        objectName: "wizard_install_dir"
                        width: parent.width
                        text: "O HalvoLauncher será instalado em: " + options_page.wizard.launcher_install_dir
                        color: Theme.muted; font.pixelSize: 11; elide: Text.ElideRight
                    }
                    Item { width: 1; height: 6 }
                    SetupSectionHeading { objectName: "wizard_shortcuts_heading"; text: "ATALHOS" }
                    SetupOptionRow {
                        objectName: "wizard_desktop_shortcut"
                        width: parent.width
                        label: "Atalho na Área de Trabalho"
                        checked: options_page.wizard.create_desktop_shortcut
                        onToggled: options_page.wizard.create_desktop_shortcut = !options_page.wizard.create_desktop_shortcut
                    }
                    SetupOptionRow {
                        objectName: "wizard_menu_shortcut"
                        width: parent.width
                        label: "Atalho no Menu Iniciar / Menu de Aplicativos"
                        checked: options_page.wizard.create_menu_shortcut
                        onToggled: options_page.wizard.create_menu_shortcut = !options_page.wizard.create_menu_shortcut
                    }
                    Item { width: 1; height: 6 }
                    SetupSectionHeading { objectName: "wizard_system_heading"; text: "SISTEMA" }
                    SetupOptionRow {
                        objectName: "wizard_start_with_system"
                        width: parent.width
                        label: "Iniciar o HalvoLauncher com o computador"
                        description: "Abre em segundo plano, sem mostrar a janela."
                        checked: options_page.wizard.start_with_system
                        onToggled: options_page.wizard.start_with_system = !options_page.wizard.start_with_system
                    }
                    SetupOptionRow {
                        objectName: "wizard_auto_update"
                        width: parent.width
                        label: "Atualizar o HalvoLauncher automaticamente"
                        description: "Nunca durante um jogo ou download. Desmarcado: você é avisado e escolhe quando."
                        checked: options_page.wizard.auto_update
                        onToggled: options_page.wizard.auto_update = !options_page.wizard.auto_update
                    }
                }
            }
            HostLoader {
                host: root
                anchors.fill: parent
                active: root.step === 3
                sourceComponent: Item {
                    readonly property SetupWizardWindow setup_wizard_window: (parent as HostLoader).host as SetupWizardWindow
                    id: progress_page
                    objectName: "wizard_progress_page"
                    readonly property SetupWizardWindowState wizard: setup_wizard_window.state
                    readonly property bool failed: progress_page.wizard.error_text.length > 0
                    Column {
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 16
                        PlainText {
                            objectName: "wizard_progress_heading"
                            width: parent.width
                            text: progress_page.failed ? "Não foi possível concluir a instalação" : "Instalando o HalvoLauncher..."
                            color: progress_page.failed ? Theme.redLight : Theme.white
                            font.pixelSize: 22; font.weight: 800
                            wrapMode: Text.WordWrap
                        }
                        PlainText {
                            objectName: "wizard_status"
                            width: parent.width
                            text: progress_page.failed ? progress_page.wizard.error_text : progress_page.wizard.status_text
                            color: Theme.idle; font.pixelSize: 13
                            wrapMode: Text.WordWrap
                        }
                        Rectangle {
                            objectName: "wizard_progress_bar"
                            width: parent.width; height: 10; radius: 5
                            color: Theme.bar
                            border.width: 1; border.color: Theme.border
                            clip: true
                            Rectangle {
                                objectName: "wizard_progress_fill"
                                height: parent.height; radius: 5
                                width: parent.width * Math.max(0, Math.min(1, progress_page.wizard.install_progress))
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: progress_page.wizard.error_text.length > 0 ? Theme.red : Theme.blue }
                                    GradientStop { position: 1; color: progress_page.wizard.error_text.length > 0 ? Theme.red : Theme.green }
                                }
                                Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
                            }
                        }
                    }
                }
            }
            HostLoader {
                host: root
                anchors.fill: parent
                active: root.step === 4
                sourceComponent: Column {
                    readonly property SetupWizardWindow setup_wizard_window: (parent as HostLoader).host as SetupWizardWindow
                    id: done_page
                    objectName: "wizard_done_page"
                    readonly property SetupWizardWindowState wizard: setup_wizard_window.state
                    spacing: 12
                    Row {
                        spacing: 10
                        SvgIcon {
                            objectName: "wizard_done_icon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22
                            svg: Icons.check_green
                        }
                        PlainText {
                            objectName: "wizard_done_heading"
                            text: "Tudo pronto!"; color: Theme.green
                            font.pixelSize: 22; font.weight: 800
                        }
                    }
                    PlainText {
                        objectName: "wizard_done_subtitle"
                        width: parent.width
                        text: "O HalvoLauncher foi instalado e configurado. Entre com sua conta para ver sua biblioteca."
                        color: Theme.idle; font.pixelSize: 13; wrapMode: Text.WordWrap
                    }
                    Rectangle {
                        objectName: "wizard_summary"
                        width: parent.width
                        height: 110
                        radius: 6
                        color: Theme.bar; border.color: Theme.border
                        Column {
                            id: summary
                            x: 14; y: 14
                            width: parent.width - 28
                            spacing: 6
                            SetupSectionHeading { objectName: "wizard_summary_heading"; text: "RESUMO" }
                            PlainText {
                                objectName: "wizard_summary_library"
                                width: parent.width
                                text: "Biblioteca: " + done_page.wizard.library_folder
                                color: Theme.light; font.pixelSize: 12; elide: Text.ElideMiddle
                            }
                            PlainText {
                                objectName: "wizard_summary_start_with_system"
                                text: "Iniciar com o computador: " + (done_page.wizard.start_with_system ? "sim" : "não")
                                color: Theme.light; font.pixelSize: 12
                            }
                            PlainText {
                                objectName: "wizard_summary_auto_update"
                                text: "Atualização automática: " + (done_page.wizard.auto_update ? "sim" : "não")
                                color: Theme.light; font.pixelSize: 12
                            }
                        }
                    }
                    SetupOptionRow {
                        objectName: "wizard_launch"
                        width: parent.width
                        label: "Abrir o HalvoLauncher agora"
                        checked: done_page.wizard.launch_automatically
                        onToggled: done_page.wizard.launch_automatically = !done_page.wizard.launch_automatically
                    }
                }
            }
        }

        Rectangle {
            objectName: "wizard_footer_divider"
            anchors.left: side.right; anchors.leftMargin: 1; anchors.right: parent.right
            anchors.bottom: footer.top
            height: 1
            color: Theme.pressed
        }
        Rectangle {
            id: footer
            objectName: "wizard_footer"
            radius: 12
            anchors.left: side.right; anchors.leftMargin: 1; anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 64
            color: Theme.bar
            CornerSquares {
                round_bottom_right: true
            }
            RowLayout {
                anchors.left: parent.left; anchors.leftMargin: 28
                anchors.right: parent.right; anchors.rightMargin: 20
                y: 13
                height: 38
                spacing: 10
                DialogButton {
                    objectName: "wizard_back"
                    Layout.minimumWidth: 110; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 2
                    text: "Voltar"; min_width: 110; label_padding: 0
                    background: hovered ? Theme.borderStrong : Theme.pressed
                    onClicked: root.state.current_step = 1
                }
                Item { Layout.fillWidth: true }
                DialogButton {
                    objectName: "wizard_cancel"
                    Layout.minimumWidth: 110; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 1 || root.step === 2
                    text: "Cancelar"; min_width: 110; label_padding: 0
                    background: hovered ? Theme.borderStrong : Theme.pressed
                    onClicked: root.state.raise_cancel()
                }
                DialogButton {
                    objectName: "wizard_next"
                    Layout.minimumWidth: 150; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 1
                    text: "Próximo"; label_padding: 0
                    enabled: root.state.terms_accepted
                    background: enabled ? (hovered ? Theme.blue : Theme.blueSelection) : Theme.line
                    onClicked: root.state.current_step = 2
                }
                DialogButton {
                    objectName: "wizard_install"
                    Layout.minimumWidth: 150; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 2
                    text: "Instalar"; label_padding: 0
                    enabled: root.state.library_folder.trim().length > 0
                    background: enabled ? Theme.green : Theme.line
                    onClicked: root.state.raise_start_install(root.state.library_folder, root.state.create_desktop_shortcut,
                                                              root.state.create_menu_shortcut, root.state.start_with_system,
                                                              root.state.auto_update)
                }
                DialogButton {
                    objectName: "wizard_back_to_options"
                    Layout.minimumWidth: 150; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 3 && root.state.error_text.length > 0
                    text: "Voltar às opções"; label_padding: 0
                    background: hovered ? Theme.borderStrong : Theme.pressed
                    onClicked: { root.state.error_text = ""; root.state.current_step = 2 }
                }
                DialogButton {
                    objectName: "wizard_finish"
                    Layout.minimumWidth: 150; Layout.minimumHeight: 38; Layout.maximumHeight: 38
                    visible: root.step === 4
                    text: "Concluir"; label_padding: 0
                    background: Theme.green
                    onClicked: root.state.raise_finish(root.state.launch_automatically)
                }
            }
        }

        WindowFrameBorder {
            objectName: "wizard_frame_border"
        }
    }
}
