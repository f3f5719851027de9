import QtQuick

// A touch area that moves its frameless window: a press followed by a pointer move of more
// than 8 px horizontally or vertically starts the system's interactive move; a release ends it.
MouseArea {
    id: drag
    property point pressPoint
    property bool moving: false
    acceptedButtons: Qt.LeftButton
    onPressed: (mouse) => { pressPoint = Qt.point(mouse.x, mouse.y); moving = false }
    onReleased: moving = false
    onPositionChanged: (mouse) => {
        if (!pressed || moving) return
        if (Math.abs(mouse.x - pressPoint.x) > 8 || Math.abs(mouse.y - pressPoint.y) > 8) {
            moving = true
            if (drag.Window.window) drag.Window.window.startSystemMove()
        }
    }
}
