import QtQuick
import QtQuick.Layouts
import Halvo

// The checkout dialog on the modal frame: a 480 px card with the cart badge, the title and the
// close button, the order summary (title, price badge green for a free game and blue otherwise,
// the tagline, the wallet balance), then the confirmation block or, after an acquisition, the
// success block. A backdrop click or Escape closes unless an acquisition runs; the close button
// always closes. Every text arrives finished from the handlers; the dialog keeps no state.
ModalDialog {
    id: dialog
    property string game_id: ""
    property string game_title: ""
    property string game_tagline: ""
    property string price_text: ""
    property int price_cents: 0
    property string wallet_text: ""
    property int wallet_balance_cents: 0
    property bool done: false
    property string error_text: ""
    readonly property bool free: dialog.price_cents === 0
    signal acquire_game(string game_id)
    signal add_wallet_funds(string game_id)
    signal select_game(string game_id)
    signal navigate(int page)
    // VER NA BIBLIOTECA: close, then select_game(game_id), then navigate(Page.Library). Closing destroys the
    // dialog, so the host raises the three in this order from one handler.
    signal open_library(string game_id)

    card_width: 480
    stack_name: "checkout_stack"
    escape_closes: true

    DialogHeader {
        objectName: "checkout_header"
        Layout.minimumHeight: 28
        badge_name: "checkout_icon_badge"
        badge_color: Theme.alpha(Theme.green, 0.13)
        badge_border_width: 1
        badge_border_color: Theme.green
        title_name: "checkout_title"
        title: "CHECKOUT • HALVO STORE"
        close_name: "checkout_close"
        close_radius: 6
        close_fade: 100
        onClose: dialog.close()
        SvgIcon {
            x: 6; y: 6; width: 14; height: 14
            svg: Icons.cart
            color: Theme.green
        }
    }

    Rectangle {
        objectName: "checkout_divider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.line
    }

    Rectangle {
        objectName: "checkout_summary"
        Layout.fillWidth: true
        Layout.preferredHeight: summary.implicitHeight + 28
        color: Theme.bar
        border.width: 1
        border.color: Theme.border
        radius: 8

        ColumnLayout {
            id: summary
            x: 14
            y: 14
            width: 404
            spacing: 8

            RowLayout {
                objectName: "checkout_title_row"
                spacing: 0
                Layout.fillWidth: true
                Layout.minimumHeight: 22
                PlainText {
                    objectName: "checkout_game_title"
                    text: dialog.game_title
                    font.pixelSize: 16
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }
                Rectangle {
                    objectName: "checkout_price_badge"
                    Layout.preferredWidth: priceText.implicitWidth + 16
                    Layout.preferredHeight: 22
                    Layout.alignment: Qt.AlignTop
                    radius: 4
                    border.width: 1
                    color: dialog.free ? Theme.alpha(Theme.green, 0.13) : Theme.alpha(Theme.blue, 0.13)
                    border.color: dialog.free ? Theme.green : Theme.blue
                    PlainText {
                        id: priceText
                        objectName: "checkout_price_text"
                        x: 8
                        height: 22
                        text: dialog.price_text
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                        color: dialog.free ? Theme.green : Theme.blueLight
                    }
                }
            }

            LayoutSlot {
                objectName: "checkout_tagline"
                host: dialog
                active: dialog.game_tagline !== ""
                sourceComponent: PlainText {
                    readonly property CheckoutDialog checkout: (parent as HostLoader).host as CheckoutDialog
                    objectName: "checkout_tagline_text"
                    width: 404
                    text: checkout.game_tagline
                    font.pixelSize: 11
                    color: Theme.idle
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                objectName: "checkout_summary_divider"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.line
            }

            RowLayout {
                objectName: "checkout_wallet_row"
                spacing: 0
                Layout.fillWidth: true
                PlainText {
                    objectName: "checkout_wallet_label"
                    text: "Seu saldo na Carteira Halvo:"
                    font.pixelSize: 11
                    color: Theme.idle
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: true }
                PlainText {
                    objectName: "checkout_wallet_amount"
                    text: dialog.wallet_text
                    font.pixelSize: 12
                    font.weight: Font.ExtraBold
                    color: Theme.green
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }
    }

    LayoutSlot {
        objectName: "checkout_success"
        host: dialog
        active: dialog.done
        sourceComponent: CheckoutSuccess {
            readonly property CheckoutDialog checkout: (parent as HostLoader).host as CheckoutDialog
            width: 432
            onOpen_library: checkout.open_library(checkout.game_id)
        }
    }

    LayoutSlot {
        objectName: "checkout_confirmation"
        host: dialog
        active: !dialog.done
        sourceComponent: CheckoutConfirmation {
            readonly property CheckoutDialog checkout: (parent as HostLoader).host as CheckoutDialog
            width: 432
            price_text: checkout.price_text
            price_cents: checkout.price_cents
            wallet_balance_cents: checkout.wallet_balance_cents
            busy: checkout.busy
            error_text: checkout.error_text
            onCancel: checkout.close()
            onConfirm: (short_of_balance) => {
                if (short_of_balance)
                    checkout.add_wallet_funds(checkout.game_id)
                else
                    checkout.acquire_game(checkout.game_id)
            }
        }
    }
}
