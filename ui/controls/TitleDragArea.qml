import QtQuick

// The top bar's drag area: a left-button press raises pressed(); everything else is ignored.
// Moving the window (and the double press) is the handler's business.
Item {
    id: drag
    signal pressed()
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton) drag.pressed()
            mouse.accepted = false
        }
    }
}
