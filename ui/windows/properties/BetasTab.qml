pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The "Betas" page: the versions the handler lists as selectable cards, the private beta code
// with "Verificar código", the handler's message and the version button ("Usar esta versão",
// or "Versão atual" while the picked version is the one in use). The page scrolls when the
// list is long, so the code row and the button stay reachable.
Item {
    id: page
    required property GameSettingsWindowState settings
    readonly property bool can_check_code: !settings.betas_busy && settings.beta_code.trim() !== ""
    readonly property bool can_use_version: !settings.betas_busy
        && settings.selected_branch !== settings.current_branch
        && settings.blocked_reason === ""
    readonly property string use_version_label: settings.selected_branch === settings.current_branch
        ? "Versão atual" : "Usar esta versão"
    clip: true

    Flickable {
        id: flick
        objectName: "betas_scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 44
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        ColumnLayout {
            id: column
            x: 22
            y: 22
            width: page.width - 44
            spacing: 10

            SectionHeading {
                objectName: "betas_version_heading"
                text: "VERSÃO DO JOGO"
            }
            PlainText {
                objectName: "betas_description"
                Layout.fillWidth: true
                text: "Escolha a versão que você quer jogar. Betas recebem novidades antes, mas podem ter problemas."
                color: Theme.muted
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: page.settings.betas
                delegate: OptionCard {
                    required property string details
                    required property string label
                    required property string name
                    objectName: "beta_row"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    elide_title: false
                    title: label
                    description: details
                    selected: page.settings.selected_branch === name
                    onClicked: page.settings.selected_branch = name
                }
            }
            Rectangle {
                objectName: "betas_divider"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.line
            }
            SectionHeading {
                objectName: "betas_private_heading"
                text: "BETA PRIVADA"
            }
            RowLayout {
                objectName: "beta_code_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                spacing: 8
                InputBox {
                    id: codeInput
                    objectName: "beta_code_input"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    placeholder: "Código de acesso recebido do estúdio"
                    onEdited: page.settings.beta_code = text
                }
                FormButton {
                    objectName: "check_code_button"
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: 96
                    enabled: page.can_check_code
                    text: "Verificar código"
                    onClicked: page.settings.raise_check_beta_code(page.settings.beta_code)
                }
            }
            // The handler's writes replace the field's text, also after the user has typed.
            Binding {
                target: codeInput
                property: "text"
                value: page.settings.beta_code
            }
            PlainText {
                objectName: "betas_message"
                visible: page.settings.betas_message !== ""
                Layout.fillWidth: true
                text: page.settings.betas_message
                color: Theme.light
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Item {
                objectName: "use_version_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                FormButton {
                    objectName: "use_version_button"
                    filled: true
                    width: Math.max(96, Math.min(implicitWidth, parent.width))
                    x: Math.max(0, parent.width - width)
                    enabled: page.can_use_version
                    text: page.use_version_label
                    onClicked: page.settings.raise_select_version(page.settings.selected_branch)
                }
            }
        }
    }
}
