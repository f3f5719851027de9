import QtQuick
import QtQuick.Layouts
import Halvo

// The checkout's closing block: the error notice while there is an error, the sentence that
// says what confirming does, and CANCELAR : CONFIRMAR (1 : 2). Short of balance, CONFIRMAR
// hands the payment to the browser; while the price is not known yet it is disabled and the
// sentence is empty; while an acquisition runs both buttons ignore clicks.
ColumnLayout {
    id: block
    property string price_text: ""
    property int price_cents: 0
    property int wallet_balance_cents: 0
    property bool busy: false
    property string error_text: ""
    readonly property bool insufficient_balance: block.price_cents > 0
                                                 && block.wallet_balance_cents < block.price_cents
    readonly property bool free: block.price_cents === 0
    readonly property bool priced: block.price_text !== ""
    signal cancel()
    signal confirm(bool short_of_balance)

    spacing: 10

    HostLoader {
        objectName: "checkout_error_notice"
        host: block
        active: block.error_text !== ""
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: 32
        sourceComponent: CheckoutErrorNotice {
            readonly property CheckoutConfirmation checkout_confirmation: (parent as HostLoader).host as CheckoutConfirmation
            text: checkout_confirmation.error_text
        }
    }

    PlainText {
        objectName: "checkout_sentence"
        Layout.fillWidth: true
        font.pixelSize: 11
        color: Theme.muted
        wrapMode: Text.Wrap
        text: !block.priced ? ""
              : block.free ? "Este título custa " + block.price_text
                             + ". Ao confirmar, ele será ativado permanentemente na sua conta Halvo Studios."
              : !block.insufficient_balance
                ? "O valor será debitado do saldo da sua carteira e o jogo ficará imediatamente disponível para download."
                : "Saldo insuficiente: pague a diferença com Pix ou cartão no site e o jogo entra na sua biblioteca."
    }

    RowLayout {
        objectName: "checkout_buttons"
        spacing: 10
        Layout.fillWidth: true
        Layout.preferredHeight: 38

        ButtonBase {
            id: cancelButton
            objectName: "checkout_cancel"
            Layout.preferredWidth: (block.width - 10) / 3
            Layout.preferredHeight: 38
            radius: 6
            border.width: 1
            border.color: Theme.borderStrong
            idleColor: Theme.hover
            hoverColor: Theme.line
            fade: 120
            area.enabled: !block.busy
            Accessible.name: "CANCELAR"
            onClicked: block.cancel()
            PlainText {
                anchors.centerIn: parent
                text: "CANCELAR"
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Theme.idle
            }
        }

        ButtonBase {
            id: confirmButton
            objectName: "checkout_confirm"
            Layout.preferredWidth: (block.width - 10) * 2 / 3
            Layout.preferredHeight: 38
            radius: 6
            fade: 120
            idleColor: block.insufficient_balance ? Theme.blueSelection
                       : block.busy ? Theme.greenDark : Theme.green
            hoverColor: block.insufficient_balance ? Theme.blue : Theme.greenDark
            area.enabled: !block.busy && block.priced
            area.cursorShape: block.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: block.confirm(block.insufficient_balance)

            RowLayout {
                anchors.centerIn: parent
                height: 38
                spacing: 6
                SvgIcon {
                    objectName: "confirm_check_icon"
                    visible: !block.busy && (block.free || !block.insufficient_balance)
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                    svg: Icons.svg('<polyline points="20 6 9 17 4 12"/>', 2.5)
                    color: Theme.white
                }
                PlainText {
                    objectName: "checkout_confirm_label"
                    Layout.alignment: Qt.AlignVCenter
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    text: block.busy ? "PROCESSANDO..."
                          : block.insufficient_balance ? "PAGAR COM PIX OU CARTÃO"
                          : "CONFIRMAR (" + block.price_text + ")"
                }
            }
        }
    }
}
