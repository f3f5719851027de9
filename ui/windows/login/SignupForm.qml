import QtQuick
import QtQuick.Layouts
import Halvo

// The login window's sign-up form: user name, e-mail, password and the invite code (tied both
// ways to `invite_code`, so it outlives the form), then "CRIAR CONTA E ENTRAR". The button and
// Enter in the password field submit the three texts as typed, unless busy.
ColumnLayout {
    id: form
    property bool busy: false
    property string invite_code: ""
    signal submit(string username, string email, string password)

    function send() {
        if (!form.busy) form.submit(usernameField.text, emailField.text, passwordField.text)
    }

    function clear_password() {
        passwordField.text = ""
    }

    spacing: 10

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        PlainText { text: "NOME DE USUÁRIO"; color: Theme.idle; font.pixelSize: 10; font.weight: Font.Bold }
        TextField {
            id: usernameField
            objectName: "signup_username_field"
            placeholder_text: "Seu nick na plataforma"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 36
            font_size: 12
        }
    }
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        PlainText { text: "E-MAIL"; color: Theme.idle; font.pixelSize: 10; font.weight: Font.Bold }
        TextField {
            id: emailField
            objectName: "signup_email_field"
            placeholder_text: "voce@exemplo.com"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 36
            font_size: 12
        }
    }
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        PlainText { text: "SENHA"; color: Theme.idle; font.pixelSize: 10; font.weight: Font.Bold }
        TextField {
            id: passwordField
            objectName: "signup_password_field"
            input_type: "password"
            placeholder_text: "Crie uma senha segura"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 36
            font_size: 12
            onAccepted: form.send()
        }
    }
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        PlainText { text: "CÓDIGO DE CONVITE (SE TIVER)"; color: Theme.idle; font.pixelSize: 10; font.weight: Font.Bold }
        TextField {
            id: inviteField
            objectName: "invite_code_field"
            placeholder_text: "XXXXX-XXXXX-XXXXX — obrigatório no acesso antecipado"
            text: form.invite_code
            onEdited: (value) => form.invite_code = value
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.preferredHeight: 36
            font_size: 12
        }
    }
    Item { Layout.preferredHeight: 2 }
    ButtonBase {
        objectName: "signup_button"
        Layout.fillWidth: true
        Layout.preferredHeight: 42
        radius: 6
        fade: 120
        idleColor: form.busy ? Theme.line : "#16A34A"
        hoverColor: idleColor
        pressedColor: hoverColor
        area.enabled: !form.busy
        area.cursorShape: Qt.ArrowCursor
        onClicked: form.send()
        PlainText {
            objectName: "signup_label"
            anchors.centerIn: parent
            text: form.busy ? "CRIANDO CONTA..." : "CRIAR CONTA E ENTRAR"
            color: form.busy ? Theme.muted : Theme.white
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.5
        }
    }
}
