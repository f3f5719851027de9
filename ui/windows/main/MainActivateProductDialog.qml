import QtQuick
import Halvo

// The product-code redemption dialog over the main window's page area, bound to the window's
// state. Loaded by address when the dialog first opens, so that its components are read only then.
Item {
    id: activate_product_dialog_body
    required property MainWindowContent window_body
    objectName: "activate_product_dialog_body"
    ActivateProductDialog {
        objectName: "activate_product_dialog_frame"
        readonly property MainWindowState window_state: activate_product_dialog_body.window_body.state
        readonly property StoreAreaState store_state: activate_product_dialog_body.window_body.state.store
        width: parent.width
        area_height: activate_product_dialog_body.window_body.page_area_height
        busy: store_state.redeem_busy
        code_text: store_state.redeem_code_text
        onCode_edited: (text) => store_state.redeem_code_text = text
        error_text: store_state.redeem_error
        success_text: store_state.redeem_success_text
        wallet_text: window_state.wallet_text
        onClose: store_state.raise_close_redeem_dialog()
        onRedeem: (code) => store_state.raise_redeem_code(code)
        onOpen_support: window_state.raise_open_support()
    }
}
