import QtQuick
import Halvo

// The notice popup's card on the popup's state: its texts, kind and countdown, and its three
// buttons' callbacks. The popup makes it, by address, on its first show.
ToastCard {
    id: toast_card
    required property ToastWindowState toast

    kind: toast_card.toast.kind
    title: toast_card.toast.title
    message: toast_card.toast.message
    detail: toast_card.toast.detail
    icon: toast_card.toast.icon
    has_actions: toast_card.toast.has_actions
    accept_label: toast_card.toast.accept_label
    decline_label: toast_card.toast.decline_label
    countdown: toast_card.toast.countdown
    onAccept: toast_card.toast.raise_accept()
    onDecline: toast_card.toast.raise_decline()
    onClose: toast_card.toast.raise_close()
}
