import QtQuick
import Halvo

// One step of the setup wizard's side panel: its number in a circle (a check once done) and its
// label; the current step is lit.
Rectangle {
    id: step_item
    property int step_number
    property string label
    property int current_step
    readonly property bool is_current: step_number === current_step
    readonly property bool is_done: step_number < current_step
    objectName: "wizard_step_" + step_number
    // The circle's cell (10 + 22 + 10) beside the label's natural one-line width.
    implicitWidth: 42 + step_label.implicitWidth
    implicitHeight: 40
    radius: 6
    color: is_current ? Theme.line : "transparent"
    Rectangle {
        id: dot
        objectName: "wizard_step_dot_" + step_item.step_number
        x: 10; y: 9
        width: 22; height: 22; radius: 11
        border.width: 1
        color: step_item.is_done ? Theme.greenDark : step_item.is_current ? Theme.blue : Theme.line
        border.color: step_item.is_done ? Theme.green : step_item.is_current ? Theme.blueLight : Theme.borderStrong
        SvgIcon {
            objectName: "wizard_step_check_" + step_item.step_number
            visible: step_item.is_done
            x: 5.5; y: 5.5; width: 11; height: 11
            svg: Icons.check
            Accessible.ignored: true
        }
        PlainText {
            objectName: "wizard_step_number_" + step_item.step_number
            visible: !step_item.is_done
            anchors.centerIn: parent
            text: String(step_item.step_number)
            color: step_item.is_current ? Theme.white : Theme.muted
            font.pixelSize: 11; font.weight: 800
            Accessible.ignored: true
        }
    }
    PlainText {
        id: step_label
        objectName: "wizard_step_label_" + step_item.step_number
        x: 42; width: parent.width - 42; height: 40
        verticalAlignment: Text.AlignVCenter
        text: step_item.label
        color: step_item.is_current ? Theme.white : step_item.is_done ? Theme.idle : Theme.muted
        font.pixelSize: 13
        font.weight: step_item.is_current ? 700 : 500
    }
}
