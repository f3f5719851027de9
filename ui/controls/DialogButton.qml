import QtQuick
import Halvo

// The push button of the dialogs' footers: a rounded face (radius 6, no border) whose colour the
// user sets and animates over `fade` ms (150 unless set), a touch area over the whole face and a
// centred one-line bold label. While disabled it shows the grey label and the arrow cursor and ignores clicks.
// Only the label is seen by accessibility.
Rectangle {
    id: button
    property string text: ""
    property color background: "transparent"
    property color label_color: enabled ? Theme.white : Theme.muted
    property alias hovered: area.containsMouse
    property alias pressed: area.pressed
    property int min_width: 150
    // Room beside the label; the settings footer sizes its buttons to the bare label.
    property int label_padding: 32
    property int cursor_shape: Qt.PointingHandCursor
    // Duration of the background's colour change, in ms.
    property int fade: 150
    property alias label_size: label.font.pixelSize
    property alias label_weight: label.font.weight
    signal clicked()

    implicitWidth: Math.max(min_width, label.implicitWidth + label_padding)
    implicitHeight: 38
    radius: 6
    border.width: 0
    color: background
    Behavior on color { ColorAnimation { duration: button.fade; easing.type: Easing.Linear } }

    MouseArea {
        id: area
        objectName: button.objectName ? button.objectName + "_area" : "dialog_button_area"
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: button.enabled ? button.cursor_shape : Qt.ArrowCursor
        onClicked: button.clicked()
    }

    PlainText {
        id: label
        objectName: button.objectName ? button.objectName + "_label" : "dialog_button_label"
        anchors.centerIn: parent
        text: button.text
        color: button.label_color
        font.pixelSize: 15
        font.weight: 700
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
    }
}
