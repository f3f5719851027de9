import QtQuick
import Halvo

// The small report button beside reportable content; a click raises report_clicked().
ButtonBase {
    id: button
    signal report_clicked()
    implicitWidth: 20
    implicitHeight: 20
    radius: 4
    onClicked: report_clicked()

    SvgIcon {
        objectName: "report_flag_icon"
        width: 12; height: 12
        anchors.centerIn: parent
        svg: Icons.warning
        color: button.hovered ? Theme.redLight : Theme.muted
    }
}
