import QtQuick
import QtQuick.Layouts
import Halvo

// The main window's account dialog on the modal frame: a 440 px card with the "H" badge, the
// title of the mode and the close button, a 1 px divider, then, signed out, the tabs with the sign-in form
// (mode 0) or the create-account form (mode 1), and signed in, the account view. A backdrop
// click, the close button and "Fechar" raise close, also while busy.
ModalDialog {
    id: dialog
    property real mode: AccountDialogMode.SignIn
    property bool logged_in: false
    property string message: ""
    property string invite_code: ""
    property string user_initial: "H"
    property string user_display_name: ""
    property string user_name: ""
    property string user_email: ""
    property string user_status: ""
    signal login(string login, string password)
    signal register(string username, string email, string password)
    signal set_mode(int mode)
    signal switch_account()
    signal sign_out()

    function is_mode(n) { return Math.abs(dialog.mode - n) < 1e-6 }

    card_width: 440
    content_minimum_height: 28 + 16 + 1 + 48
    // A backdrop click closes the dialog even while a request runs.
    busy_holds: false
    stack_name: "account_dialog_column"

    DialogHeader {
        objectName: "account_dialog_header"
        Layout.preferredHeight: 28
        gap: 8
        badge_name: "account_dialog_badge"
        badge_size: 24
        badge_color: Theme.blue
        title_name: "account_dialog_title"
        title: dialog.is_mode(AccountDialogMode.Account) ? "PERFIL HALVO" : dialog.is_mode(AccountDialogMode.SignUp) ? "CRIAR CONTA" : "INICIAR SESSÃO"
        title_color: Theme.white
        title_size: 16
        title_weight: Font.ExtraBold
        close_name: "account_dialog_close"
        onClose: dialog.close()
        PlainText {
            anchors.centerIn: parent
            text: "H"
            color: Theme.white
            font.pixelSize: 13
            font.weight: Font.Black
        }
    }

    Rectangle {
        objectName: "account_dialog_divider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.minimumHeight: 1
        Layout.maximumHeight: 1
        color: Theme.line
    }

    HostLoader {
        objectName: "account_dialog_tabs"
        host: dialog
        active: !dialog.logged_in
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: active ? 36 : 0
        sourceComponent: AccountDialogTabs {
            readonly property AccountDialog account: (parent as HostLoader).host as AccountDialog
            mode: account.mode
            onSet_mode: (mode) => account.set_mode(mode)
        }
    }
    LayoutSlot {
        objectName: "account_dialog_login_form"
        host: dialog
        active: !dialog.logged_in && dialog.is_mode(AccountDialogMode.SignIn)
        sourceComponent: AccountDialogLoginForm {
            readonly property AccountDialog account: (parent as HostLoader).host as AccountDialog
            busy: account.busy
            message: account.message
            onLogin: (login, password) => account.login(login, password)
        }
    }
    LayoutSlot {
        objectName: "account_dialog_sign_up_form"
        host: dialog
        active: !dialog.logged_in && dialog.is_mode(AccountDialogMode.SignUp)
        sourceComponent: AccountDialogSignUpForm {
            readonly property AccountDialog account: (parent as HostLoader).host as AccountDialog
            busy: account.busy
            message: account.message
            invite_code: account.invite_code
            onInvite_codeChanged: account.invite_code = invite_code
            onRegister: (username, email, password) => account.register(username, email, password)
        }
    }
    LayoutSlot {
        objectName: "account_dialog_account_view"
        host: dialog
        active: dialog.logged_in
        sourceComponent: AccountDialogAccountView {
            readonly property AccountDialog account: (parent as HostLoader).host as AccountDialog
            user_initial: account.user_initial
            user_display_name: account.user_display_name
            user_name: account.user_name
            user_email: account.user_email
            user_status: account.user_status
            onClose: account.close()
            onSwitch_account: account.switch_account()
            onSign_out: account.sign_out()
        }
    }
}
