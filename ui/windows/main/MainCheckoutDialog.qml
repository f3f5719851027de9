import QtQuick
import Halvo

// The checkout of a store game over the main window's page area, bound to the window's state.
// Loaded by address when the dialog first opens, so that its components are read only then.
Item {
    id: checkout_dialog_body
    required property MainWindowContent window_body
    objectName: "checkout_dialog_body"
    CheckoutDialog {
        objectName: "checkout_dialog_frame"
        readonly property MainWindowState window_state: checkout_dialog_body.window_body.state
        readonly property StoreAreaState store_state: checkout_dialog_body.window_body.state.store
        readonly property LibraryAreaState library_state: checkout_dialog_body.window_body.state.library
        width: parent.width
        area_height: checkout_dialog_body.window_body.page_area_height
        game_id: store_state.checkout_game_id
        game_title: store_state.checkout_title
        game_tagline: store_state.checkout_tagline
        price_text: store_state.checkout_price_text
        price_cents: store_state.checkout_price_cents
        wallet_text: window_state.wallet_text
        wallet_balance_cents: window_state.wallet_balance_cents
        busy: store_state.checkout_busy
        done: store_state.checkout_done
        error_text: store_state.checkout_message
        onClose: store_state.raise_close_checkout()
        onAcquire_game: (id) => store_state.raise_acquire_game(id)
        onAdd_wallet_funds: (id) => store_state.raise_add_wallet_funds(id)
        onSelect_game: (id) => library_state.raise_select_game(id)
        onNavigate: (page) => window_state.raise_navigate(page)
        onOpen_library: (id) => {
            const store = store_state
            const library = library_state
            const state = window_state
            store.raise_close_checkout()
            library.raise_select_game(id)
            state.raise_navigate(Page.Library)
        }
    }
}
