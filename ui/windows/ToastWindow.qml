import QtQuick
import Halvo

// The notice popup: a frameless, always-on-top tool window that never takes the focus and shows
// one ToastCard filling it. 324 wide; as high as the card needs, at least 134. Not resizable.
Window {
    id: root
    required property ToastWindowState state
    // The card is made when the popup first shows (set by the window host before each show): a
    // run that shows no notice keeps none of it. It stays once made.
    property bool shown_once: false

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

    Loader {
        id: card
        objectName: "toast_card_slot"
        width: root.width
        height: root.height
        active: root.shown_once
        // By address: the card's components are read only once the popup first shows.
        Component.onCompleted: setSource(QmlFiles.url("ToastWindowCard"),
                                         { objectName: "toast_card", toast: root.state })
    }
}
