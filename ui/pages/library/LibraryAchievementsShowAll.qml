import QtQuick
import QtQuick.Layouts
import Halvo

// The link under the achievement cards that expands the list to every achievement and
// collapses it back to the first six.
Rectangle {
    id: link
    property bool expanded: false
    property int row_count: 0
    readonly property bool hovered: area.containsMouse
    signal toggle()

    implicitHeight: 30
    implicitWidth: caption.implicitWidth
    Layout.fillWidth: true
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30
    radius: 6
    color: hovered ? Theme.line : Theme.lineA00
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: "library_achievements_show_all_area"
        onClicked: link.toggle()
    }
    PlainText {
        id: caption
        objectName: "library_achievements_show_all_label"
        anchors.centerIn: parent
        text: link.expanded ? "Mostrar menos" : "Ver todas as " + link.row_count + " conquistas"
        color: Theme.blueLight
        font.pixelSize: 12
        font.weight: 600
    }
}
