import QtQuick
import Halvo

// The sign-in window: frameless, fixed 480 x 570 on a transparent background, one rounded card
// with the title bar and exactly one page, the saved-account picker (saved accounts and the
// login form not asked for) or the sign-in card.
Window {
    id: root
    required property LoginWindowState state

    readonly property bool picker_shown: !state.show_login_form && state.has_saved_accounts

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Entrar no HalvoLauncher"
    color: "transparent"
    width: 480
    height: 570
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: 570
    maximumHeight: 570

    // A password typed before never outlives the window's hiding (a sign-in, a sign-out).
    onVisibleChanged: if (loginPage.item) loginPage.item.clear_passwords()

    // The window manager's close ends the program, as the close button does.
    onClosing: (close) => {
        close.accepted = false
        root.state.raise_close()
    }

    LoginWindowFrame {
        id: frame
        objectName: "login_frame"
        width: root.width
        height: root.height
        onMinimize: root.state.raise_minimize()
        onClose: root.state.raise_close()

        // Loaded by address: the picker's list is the standard scroll view, so the standard
        // controls are loaded only once saved accounts are shown.
        Loader {
            objectName: "picker_page"
            anchors.fill: parent
            active: root.picker_shown
            source: QmlFiles.url("AccountPicker")
            onLoaded: {
                const picker = item
                picker.objectName = "account_picker"
                picker.model = Qt.binding(() => root.state.saved_accounts)
                picker.notice = Qt.binding(() => root.state.error_message !== "" ? noticeComponent : null)
                picker.delegate = rowComponent
                // While a check runs, add-account and the rows do nothing.
                picker.add_account_clicked.connect(() => {
                    if (root.state.busy) return
                    root.state.show_login_form = true
                    root.state.error_message = ""
                    root.state.form_tab = 0
                })
                picker.exit_clicked.connect(() => root.state.raise_close())
            }
        }

        HostLoader {
            id: loginPage
            objectName: "login_page"
            host: root
            anchors.fill: parent
            active: !root.picker_shown
            sourceComponent: Item {
                readonly property LoginWindow login_window: (parent as HostLoader).host as LoginWindow
                id: login_body
                readonly property LoginWindowState login_state: login_window.state
                function clear_passwords() { card.clear_passwords() }

                Flickable {
                    id: page_scroll
                    objectName: "login_page_scroll"
                    // The sign-up form under an error, after the back link, is taller than the
                    // page: the page then scrolls, so the form's button stays reachable.
                    anchors.fill: parent
                    clip: true
                    contentWidth: width
                    contentHeight: Math.max(height, card.needed_height)
                    interactive: contentHeight > height + 0.5
                    boundsBehavior: Flickable.StopAtBounds

                    LoginCard {
                        id: card
                        width: page_scroll.width
                        height: page_scroll.contentHeight
                        objectName: "login_card"
                        has_saved_accounts: login_body.login_state.has_saved_accounts
                        form_tab: login_body.login_state.form_tab
                        busy: login_body.login_state.busy
                        error_message: login_body.login_state.error_message
                        invite_code: login_body.login_state.invite_code
                        login_name: login_body.login_state.login_name
                        onInvite_codeChanged: login_body.login_state.invite_code = invite_code
                        onBack_clicked: {
                            login_body.login_state.show_login_form = false
                            login_body.login_state.error_message = ""
                        }
                        onTab_clicked: (tab) => {
                            login_body.login_state.form_tab = tab
                            login_body.login_state.error_message = ""
                        }
                        onLogin: (login, password) => login_body.login_state.raise_login(login, password)
                        onRegister: (username, email, password) => login_body.login_state.raise_register(username, email, password)
                    }
                }

                // In the card's right margin, beside the scrolled page.
                Rectangle {
                    objectName: "login_page_scroll_bar"
                    visible: page_scroll.interactive
                    x: parent.width + 10
                    y: page_scroll.visibleArea.yPosition * parent.height
                    width: 3
                    height: page_scroll.visibleArea.heightRatio * parent.height
                    radius: 1.5
                    color: Theme.borderStrong
                }
            }
        }
    }

    Component {
        id: rowComponent
        SavedAccountRow {
            width: parent ? parent.width : 0
            onSelect_clicked: (id) => { if (!root.state.busy) root.state.raise_select_saved_account(id) }
            onRemove_clicked: (id) => root.state.raise_remove_saved_account(id)
        }
    }

    Component {
        id: noticeComponent
        ErrorBox { objectName: "picker_error_box"; text: root.state.error_message }
    }
}
