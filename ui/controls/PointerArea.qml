import QtQuick

// A touch area over its whole parent that follows the pointer (containsMouse) and shows the
// pointing hand.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
}
