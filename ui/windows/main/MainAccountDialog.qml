import QtQuick
import Halvo

// The account dialog (sign-in, sign-up, the signed-in account) over the main window's page area,
// bound to the window's state. Loaded by address when the dialog first opens, so that its
// components are read only then.
Item {
    id: account_dialog_body
    required property MainWindowContent window_body
    objectName: "account_dialog_body"
    AccountDialog {
        objectName: "account_dialog_frame"
        readonly property MainWindowState window_state: account_dialog_body.window_body.state
        readonly property AccountAreaState account_state: account_dialog_body.window_body.state.account
        width: parent.width
        area_height: account_dialog_body.window_body.page_area_height
        mode: account_state.account_dialog_mode
        logged_in: window_state.logged_in
        busy: account_state.account_dialog_busy
        message: account_state.account_dialog_message
        invite_code: account_state.signup_invite_code
        onInvite_codeChanged: account_state.signup_invite_code = invite_code
        user_initial: window_state.user_initial
        user_display_name: window_state.user_display_name
        user_name: window_state.user_name
        user_email: window_state.user_email
        user_status: window_state.presence_status
        onClose: account_state.raise_close_account_dialog()
        onLogin: (login, password) => account_state.raise_login(login, password)
        onRegister: (username, email, password) => account_state.raise_register(username, email, password)
        onSet_mode: (mode) => account_state.raise_set_account_dialog_mode(mode)
        onSwitch_account: account_state.raise_switch_account()
        onSign_out: account_state.raise_sign_out()
    }
}
