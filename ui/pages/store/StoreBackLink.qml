import QtQuick
import Halvo

// The store header's "← Voltar" link, never shown as the current tab. Its host handles
// `clicked`: back to the home sub-page first, then the close request.
StoreTabButton {
    objectName: "store_back_link"

    label: "← Voltar"
    active: false
    width: implicitWidth
    height: 44
}
