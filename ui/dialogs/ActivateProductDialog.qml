import QtQuick
import QtQuick.Layouts
import Halvo

// The product activation dialog on the modal frame: a 460 px card with the gift badge, the title
// and the close button, the explanation, the code field (two-way with the window's code text),
// the error and success notices, RESGATAR and the footer with the wallet and the support link.
// While a redemption runs the button and the backdrop ignore clicks; the close button still
// raises close (the handler keeps the dialog open then). No keys are handled here.
ModalDialog {
    id: dialog
    property string code_text: ""
    property string error_text: ""
    property string success_text: ""
    property string wallet_text: ""
    // Every edit of the code field, for the window's code text (which comes back as code_text).
    signal code_edited(string text)
    signal redeem(string code)
    signal open_support()

    card_width: 460
    stack_name: "redeem_stack"
    spacing: 14

    DialogHeader {
        objectName: "redeem_header"
        Layout.minimumHeight: 28
        badge_name: "redeem_icon_badge"
        badge_color: Theme.alpha(Theme.blue, 0.13)
        badge_border_width: 1
        badge_border_color: Theme.blue
        title_name: "redeem_title"
        title: "ATIVAR UM PRODUTO"
        close_name: "redeem_close"
        close_radius: 6
        close_fade: 100
        onClose: dialog.close()
        SvgIcon {
            x: 6; y: 6; width: 14; height: 14
            svg: Icons.svg('<polyline points="20 12 20 22 4 22 4 12"/><rect x="2" y="7" width="20" height="5"/><line x1="12" y1="22" x2="12" y2="7"/><path d="M12 7H7.5a2.5 2.5 0 0 1 0-5C11 2 12 7 12 7z"/><path d="M12 7h4.5a2.5 2.5 0 0 0 0-5C13 2 12 7 12 7z"/>')
            color: Theme.blueLight
        }
    }

    Rectangle {
        objectName: "redeem_divider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.line
    }

    PlainText {
        objectName: "redeem_explanation"
        Layout.fillWidth: true
        text: "Digite uma key de jogo ou o código de um cartão-presente Halvo. O jogo vai para a sua biblioteca; o saldo, para a sua carteira."
        font.pixelSize: 12
        color: Theme.light
        wrapMode: Text.Wrap
    }

    TextField {
        id: codeField
        objectName: "redeem_code_field"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        placeholder_text: "XXXXX-XXXXX-XXXXX"
        text: dialog.code_text
        onTextChanged: if (text !== dialog.code_text) dialog.code_edited(text)
    }

    LayoutSlot {
        objectName: "redeem_error_notice"
        host: dialog
        active: dialog.error_text !== ""
        sourceComponent: RedeemErrorNotice {
            readonly property ActivateProductDialog activate_product_dialog: (parent as HostLoader).host as ActivateProductDialog
            width: 412
            text: activate_product_dialog.error_text
        }
    }

    LayoutSlot {
        objectName: "redeem_success_notice"
        host: dialog
        active: dialog.success_text !== ""
        sourceComponent: RedeemSuccessNotice {
            readonly property ActivateProductDialog activate_product_dialog: (parent as HostLoader).host as ActivateProductDialog
            width: 412
            text: activate_product_dialog.success_text
        }
    }

    ButtonBase {
        objectName: "redeem_button"
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        radius: 6
        fade: 120
        idleColor: dialog.busy ? Theme.pressed : Theme.blueSelection
        hoverColor: dialog.busy ? Theme.pressed : Theme.blue
        area.enabled: !dialog.busy
        onClicked: dialog.redeem(codeField.text)
        PlainText {
            objectName: "redeem_button_label"
            anchors.centerIn: parent
            text: dialog.busy ? "RESGATANDO..." : "RESGATAR"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
    }

    RowLayout {
        objectName: "redeem_footer"
        spacing: 0
        Layout.fillWidth: true
        PlainText {
            objectName: "redeem_wallet_line"
            text: "Saldo da carteira: " + dialog.wallet_text
            font.pixelSize: 11
            color: Theme.idle
            Layout.alignment: Qt.AlignVCenter
        }
        Item { Layout.fillWidth: true }
        PlainText {
            objectName: "redeem_support_link"
            text: "Problemas com um código?"
            font.pixelSize: 11
            color: supportArea.containsMouse ? Theme.blueLight : Theme.blue
            Layout.alignment: Qt.AlignVCenter
            PointerArea {
                id: supportArea
                objectName: "redeem_support_area"
                onClicked: dialog.open_support()
            }
        }
    }
}
