import QtQuick

// A rectangle with hover and press states and a click, the base of the launcher's buttons.
// The background follows pressedColor / hoverColor / idleColor (in that priority) and fades
// over `fade` ms; the pointing-hand cursor shows over it. Rectangles carry no accessible role.
Rectangle {
    id: button
    property alias hovered: area.containsMouse
    property alias pressed: area.pressed
    property alias area: area
    property color idleColor: "transparent"
    property color hoverColor: idleColor
    property color pressedColor: hoverColor
    property int fade: 0
    signal clicked()

    color: pressed ? pressedColor : hovered ? hoverColor : idleColor
    Behavior on color { enabled: button.fade > 0; ColorAnimation { duration: button.fade; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: button.objectName ? button.objectName + "_area" : ""
        onClicked: button.clicked()
    }
}
