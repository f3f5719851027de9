import QtQuick
import QtQuick.Layouts
import Halvo

// The sign-in page of the login window: the back link (with saved accounts), the header whose
// texts follow the mode, the "ENTRAR" / "CRIAR CONTA" tabs, the error box while there is an
// error text, and the login form (tab 0) or the sign-up form (tab 1).
ColumnLayout {
    id: card
    property bool has_saved_accounts: false
    property real form_tab: 0
    property bool busy: false
    property string error_message: ""
    property string invite_code: ""
    // The user name the login form's first field takes (empty: the field keeps its text).
    property string login_name: ""
    signal back_clicked()
    signal tab_clicked(int tab)
    signal login(string login, string password)
    signal register(string username, string email, string password)

    readonly property bool login_mode: Math.abs(card.form_tab - 0) < 1e-6
    readonly property bool signup_mode: Math.abs(card.form_tab - 1) < 1e-6

    // The height the rows need: the trailing spacer adds one gap but no content.
    readonly property real needed_height: implicitHeight - spacing

    spacing: 12

    HostLoader {
        objectName: "back_link_slot"
        host: card
        active: card.has_saved_accounts
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: 24
        sourceComponent: BackToAccountsLink {
            readonly property LoginCard login_card: (parent as HostLoader).host as LoginCard
            onClicked: login_card.back_clicked()
        }
    }

    ColumnLayout {
        objectName: "login_card_header"
        spacing: 3
        Layout.fillWidth: true
        GraphicImage {
            objectName: "login_card_logo"
            source: Icons.launcher
            Layout.preferredWidth: 44
            Layout.minimumWidth: 44
            Layout.maximumWidth: 44
            Layout.preferredHeight: 44
            Layout.minimumHeight: 44
            Layout.maximumHeight: 44
        }
        PlainText {
            objectName: "login_card_heading"
            text: card.login_mode ? "Entrar na Halvo Studios" : "Criar Conta Halvo"
            color: Theme.white
            font.pixelSize: 18
            font.weight: Font.ExtraBold
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        PlainText {
            objectName: "login_card_subtitle"
            text: card.login_mode ? "Acesse sua biblioteca de jogos e inventário"
                                  : "Junte-se à plataforma e ganhe o Starter Pack"
            color: Theme.idle
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "tab_bar"
        spacing: 8
        Layout.fillWidth: true
        Layout.preferredHeight: 34
        Repeater {
            model: [{ name: "login_tab", label: "ENTRAR", tab: 0 },
                    { name: "signup_tab", label: "CRIAR CONTA", tab: 1 }]
            delegate: Rectangle {
                id: tabButton
                required property var modelData
                readonly property bool active: modelData.tab === 0 ? card.login_mode : card.signup_mode
                objectName: modelData.name
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                Layout.minimumWidth: tabLabel.implicitWidth
                radius: 6
                color: active ? Theme.blue : Theme.hover
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.tab_clicked(tabButton.modelData.tab)
                }
                PlainText {
                    id: tabLabel
                    anchors.centerIn: parent
                    text: tabButton.modelData.label
                    color: parent.active ? Theme.white : Theme.muted
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                }
            }
        }
    }

    HostLoader {
        objectName: "error_box_slot"
        host: card
        active: card.error_message !== ""
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        sourceComponent: ErrorBox {
            readonly property LoginCard login_card: (parent as HostLoader).host as LoginCard
            objectName: "error_box"
            text: login_card.error_message
        }
    }

    // Empties the password field of the form shown; the other texts stay.
    function clear_passwords() {
        if (loginSlot.item) (loginSlot.item as LoginForm).clear_password()
        if (signupSlot.item) (signupSlot.item as SignupForm).clear_password()
    }

    HostLoader {
        id: loginSlot
        objectName: "login_form_slot"
        host: card
        active: card.login_mode
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        sourceComponent: LoginForm {
            readonly property LoginCard login_card: (parent as HostLoader).host as LoginCard
            objectName: "login_form"
            busy: login_card.busy
            login_name: login_card.login_name
            onSubmit: (login, password) => login_card.login(login, password)
        }
    }

    HostLoader {
        id: signupSlot
        objectName: "signup_form_slot"
        host: card
        active: card.signup_mode
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        sourceComponent: SignupForm {
            readonly property LoginCard login_card: (parent as HostLoader).host as LoginCard
            objectName: "signup_form"
            busy: login_card.busy
            invite_code: login_card.invite_code
            onInvite_codeChanged: login_card.invite_code = invite_code
            onSubmit: (username, email, password) => login_card.register(username, email, password)
        }
    }

    Item { Layout.fillHeight: true }
}
