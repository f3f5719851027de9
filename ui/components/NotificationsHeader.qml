import QtQuick
import QtQuick.Layouts
import Halvo

// The notifications panel (its rows come with the inbox UI).
DropdownShell {
    id: panel
    required property var win
    panel_width: 340
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        PlainText {
            objectName: "notifications_header"
            Layout.fillWidth: true
            text: "Notificações"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
        Loader {
            objectName: "notifications_clear_slot"
            active: panel.win.state.notifications.count > 0
            sourceComponent: PlainText {
                objectName: "notifications_clear"
                text: "Limpar todas"
                color: clearArea.containsMouse ? Theme.white : Theme.idle
                font.pixelSize: 11
                MouseArea {
                    id: clearArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.win.state.raise_clear_notifications()
                }
            }
        }
    }
    MenuSeparator {}
    // The notification rows and the empty state come with the inbox UI.
    Loader { objectName: "notifications_list_slot"; Layout.fillWidth: true }
    Loader { objectName: "notifications_empty_slot"; Layout.fillWidth: true }
}
