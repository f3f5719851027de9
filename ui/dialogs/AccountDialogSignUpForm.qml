import QtQuick
import QtQuick.Layouts
import Halvo

// The account dialog's create-account form: nick, e-mail, password and the invite code (tied
// both ways to `invite_code`), the message line and "Criar Nova Conta". The button and Enter in
// the password field submit the three texts as typed, unless busy.
ColumnLayout {
    id: form
    property bool busy: false
    property string message: ""
    property string invite_code: ""
    signal register(string username, string email, string password)

    function submit() {
        if (!form.busy) form.register(usernameGroup.text, emailGroup.text, passwordGroup.text)
    }
    spacing: 12

    AccountDialogField {
        id: usernameGroup
        field_name: "username_field"
        label: "Nome de Usuário (Nick):"
        placeholder: "Ex: ShadowHunter"
        Layout.fillWidth: true
    }
    AccountDialogField {
        id: emailGroup
        field_name: "email_field"
        label: "E-mail:"
        placeholder: "seu.email@exemplo.com"
        Layout.fillWidth: true
    }
    AccountDialogField {
        id: passwordGroup
        field_name: "password_field"
        label: "Senha:"
        placeholder: "Mínimo 6 caracteres"
        password: true
        Layout.fillWidth: true
        onAccepted: form.submit()
    }
    AccountDialogField {
        field_name: "invite_code_field"
        label: "Código de convite (se tiver)"
        minor_label: true
        placeholder: "XXXXX-XXXXX-XXXXX"
        bound_text: form.invite_code
        onEdited: (text) => form.invite_code = text
        Layout.fillWidth: true
    }
    AccountFormMessage { text: form.message; Layout.fillWidth: true }
    AccountDialogSubmitButton {
        objectName: "submit_button"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
        busy: form.busy
        label: "Criar Nova Conta"
        busy_label: "Criando conta..."
        base: Theme.green
        onClicked: form.submit()
    }
}
