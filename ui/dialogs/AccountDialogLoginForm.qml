import QtQuick
import QtQuick.Layouts
import Halvo

// The account dialog's sign-in form: login and password, the message line, "Entrar na Conta".
// The button and Enter in the password field submit both texts as typed, unless busy.
ColumnLayout {
    id: form
    property bool busy: false
    property string message: ""
    signal login(string login, string password)

    function submit() {
        if (!form.busy) form.login(usernameGroup.text, passwordGroup.text)
    }
    spacing: 12

    AccountDialogField {
        id: usernameGroup
        field_name: "username_field"
        label: "Nome de Usuário ou E-mail:"
        placeholder: "Digite seu usuário ou e-mail"
        Layout.fillWidth: true
    }
    AccountDialogField {
        id: passwordGroup
        field_name: "password_field"
        label: "Senha:"
        placeholder: "Digite sua senha"
        password: true
        Layout.fillWidth: true
        onAccepted: form.submit()
    }
    AccountFormMessage { text: form.message; Layout.fillWidth: true }
    Item { Layout.preferredHeight: 4 }
    AccountDialogSubmitButton {
        objectName: "submit_button"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
        busy: form.busy
        label: "Entrar na Conta"
        busy_label: "Conectando..."
        base: Theme.blueSelection
        hover: Theme.blue
        onClicked: form.submit()
    }
}
