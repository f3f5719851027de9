import QtQuick
import Halvo

// A button of the community page: 30 high, radius 6, its label (11 px, 800) centred with 12 px
// on each side. Primary is blue (#2563EB, #3B82F6 under the pointer, border #3B82F6), secondary
// grey (#222222, #2B2B2B, border #383838); a disabled primary button is #222222 with a #6F6F6F
// label and ignores the pointer. Only the label is exposed to accessibility.
ButtonBase {
    id: button
    property string label
    property bool primary: false
    property bool active: true
    property alias label_item: labelText

    implicitWidth: labelText.implicitWidth + 24
    implicitHeight: 30
    radius: 6
    border.width: 1
    border.color: primary ? "#3b82f6" : "#383838"
    idleColor: !active ? "#222222" : primary ? "#2563eb" : "#222222"
    hoverColor: primary ? "#3b82f6" : "#2b2b2b"
    fade: 120
    area.enabled: active
    area.cursorShape: active ? Qt.PointingHandCursor : Qt.ArrowCursor

    PlainText {
        id: labelText
        objectName: button.objectName ? button.objectName + "_label" : ""
        anchors.centerIn: parent
        text: button.label
        color: button.active ? "#ffffff" : "#6f6f6f"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
    }
}
