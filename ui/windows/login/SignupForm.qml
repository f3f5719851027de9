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

    LabeledField {
        id: usernameField
        field_name: "signup_username_field"
        label: "NOME DE USUÁRIO"
        placeholder: "Seu nick na plataforma"
        field_height: 36
    }
    LabeledField {
        id: emailField
        field_name: "signup_email_field"
        label: "E-MAIL"
        placeholder: "voce@exemplo.com"
        field_height: 36
    }
    LabeledField {
        id: passwordField
        field_name: "signup_password_field"
        label: "SENHA"
        password: true
        placeholder: "Crie uma senha segura"
        onAccepted: form.send()
        field_height: 36
    }
    LabeledField {
        id: inviteField
        field_name: "invite_code_field"
        label: "CÓDIGO DE CONVITE (SE TIVER)"
        placeholder: "XXXXX-XXXXX-XXXXX — obrigatório no acesso antecipado"
        text: form.invite_code
        onEdited: (value) => form.invite_code = value
        field_height: 36
    }
    Item { Layout.preferredHeight: 2 }
    LoginSubmitButton {
        objectName: "signup_button"
        label_name: "signup_label"
        busy: form.busy
        face: Theme.greenDark
        text: "CRIAR CONTA E ENTRAR"
        busy_text: "CRIANDO CONTA..."
        onClicked: form.send()
    }
}
