import QtQuick
import Halvo

// The notice popup: a frameless, always-on-top tool window that never takes the focus and shows
// one ToastCard filling it. 324 wide; as high as the card needs, at least 134. Not resizable.
Window {
    id: root
    required property ToastWindowState state

    readonly property real content_height: Math.max(134, card.implicitHeight)
    // The window is placed by its bottom edge (a margin above the screen's edge) when it is
    // shown, but the card's height settles in the layout pass after new texts, which may come
    // after the placement: while shown, a change of height moves the top so the bottom stays.
    property real placed_height: 0
    Component.onCompleted: placed_height = height
    onHeightChanged: {
        if (visible) y -= height - placed_height
        placed_height = height
    }

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    title: "Notificação - HalvoLauncher"
    color: "transparent"
    width: 324
    height: content_height
    minimumWidth: 324
    maximumWidth: 324
    minimumHeight: content_height
    maximumHeight: content_height

    ToastCard {
        id: card
        objectName: "toast_card"
        width: root.width
        height: root.height
        kind: root.state.kind
        title: root.state.title
        message: root.state.message
        detail: root.state.detail
        icon: root.state.icon
        has_actions: root.state.has_actions
        accept_label: root.state.accept_label
        decline_label: root.state.decline_label
        countdown: root.state.countdown
        onAccept: root.state.raise_accept()
        onDecline: root.state.raise_decline()
        onClose: root.state.raise_close()
    }
}
