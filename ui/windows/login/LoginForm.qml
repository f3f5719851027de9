import QtQuick
import QtQuick.Layouts
import Halvo

// The login window's login form: user name or e-mail, password and "ENTRAR NO HALVOLAUNCHER".
// The button and Enter in the password field submit both texts as typed, unless busy. A
// `login_name` fills the first field when the form is made and whenever it changes.
ColumnLayout {
    id: form
    property bool busy: false
    property string login_name: ""
    signal submit(string login, string password)

    function take_login_name() {
        if (form.login_name !== "") usernameField.text = form.login_name
    }
    onLogin_nameChanged: take_login_name()
    Component.onCompleted: take_login_name()

    function send() {
        if (!form.busy) form.submit(usernameField.text, passwordField.text)
    }

    function clear_password() {
        passwordField.text = ""
    }

    spacing: 12

    LabeledField {
        id: usernameField
        field_name: "username_field"
        label: "USUÁRIO OU E-MAIL"
        placeholder: "Digite seu usuário ou e-mail"
    }
    LabeledField {
        id: passwordField
        field_name: "password_field"
        label: "SENHA"
        password: true
        placeholder: "Digite sua senha"
        onAccepted: form.send()
    }
    Item { Layout.preferredHeight: 4 }
    LoginSubmitButton {
        id: button
        objectName: "submit_button"
        label_name: "submit_label"
        busy: form.busy
        face: Theme.blueDark
        text: "ENTRAR NO HALVOLAUNCHER"
        busy_text: "CONECTANDO..."
        onClicked: form.send()
    }
}
