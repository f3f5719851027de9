import QtQuick
import QtQuick.Layouts
// Qualified, so that its TextField does not shadow ours.
import QtQuick.Controls as QQC
import Halvo

// The system-information window: the title bar with minimise, the report as a list of section
// headers and label/value rows (a busy panel while it is collected), and the bottom bar with the
// status line (green, or red for a failure), "Atualizar", "Salvar em arquivo" and "Copiar".
// 680 x 600, frameless.
FramedWindow {
    id: root
    required property SystemInfoWindowState state
    // Closing destroys the window and what it held; the next opening makes it again.
    readonly property bool released_when_hidden: true

    title: "Informações do Sistema - HalvoLauncher"
    width: 680; height: 600
    minimumWidth: 680; maximumWidth: 680
    minimumHeight: 600; maximumHeight: 600

    name: "system_info"
    footer_name: "system_info_bottom_bar"
    bar_title: "Informações do Sistema"
    bar_subtitle: "Hardware, sistema e instalação — útil para pedir suporte"
    // A lightning bolt.
    bar_icon: Icons.bolt
    onClose_requested: root.state.raise_close()
    onMinimize_requested: root.state.raise_minimize()

    // The busy panel while the report is collected, else the report list.
    Item {
        objectName: "system_info_content"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 50

        Loader {
            anchors.fill: parent
            active: root.state.busy
            sourceComponent: Item {
                objectName: "system_info_busy"
                PlainText {
                    objectName: "system_info_busy_text"
                    anchors.centerIn: parent
                    text: "Coletando informações..."
                    color: Theme.idle
                    font.pixelSize: 13
                }
            }
        }
        HostLoader {
            host: root
            anchors.fill: parent
            active: !root.state.busy
            sourceComponent: ListView {
                readonly property SystemInfoWindow system_info_window: (parent as HostLoader).host as SystemInfoWindow
                id: list
                objectName: "system_info_list"
                model: system_info_window.state.rows
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                header: Item { width: 1; height: 20 }
                footer: Item { width: 1; height: 20 }
                QQC.ScrollBar.vertical: QuietScrollBar {}
                delegate: Item {
                    id: report_row
                    required property int index
                    required property string label
                    required property string value
                    required property bool is_header
                    objectName: "system_info_row_" + index
                    x: 20
                    width: list.width - 40
                    height: is_header ? 40 : 28
                    PlainText {
                        objectName: "system_info_header"
                        visible: report_row.is_header
                        x: 8
                        y: 40 - height - 6
                        width: parent.width - 16
                        text: report_row.is_header ? report_row.label : ""
                        color: Theme.blueLight
                        font.pixelSize: 11; font.weight: 800
                        font.letterSpacing: 0.5
                    }
                    Rectangle {
                        objectName: "system_info_row_background"
                        visible: !report_row.is_header
                        anchors.fill: parent
                        radius: 4
                        color: hover.containsMouse ? Theme.hover : "transparent"
                        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
                        MouseArea {
                            id: hover
                            objectName: "system_info_row_area"
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.NoButton
                        }
                        PlainText {
                            objectName: "system_info_label"
                            x: 8; width: 170; height: 28
                            verticalAlignment: Text.AlignVCenter
                            text: report_row.label
                            color: Theme.idle
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                        PlainText {
                            objectName: "system_info_value"
                            x: 194; width: parent.width - 8 - 194; height: 28
                            verticalAlignment: Text.AlignVCenter
                            text: report_row.value
                            color: Theme.light
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    footer: [
        // The copy buffer: a read-only text input that holds the report text.
        Item {
            x: -10000; y: 25
            width: 10; height: 10
            opacity: 0
            TextInput {
                objectName: "system_info_copy_buffer"
                anchors.fill: parent
                readOnly: true
                text: root.state.report_text
            }
        },

        RowLayout {
            objectName: "system_info_footer"
            anchors.fill: parent
            anchors.leftMargin: 20; anchors.rightMargin: 20
            anchors.topMargin: 13; anchors.bottomMargin: 13
            spacing: 10
            PlainText {
                objectName: "system_info_status"
                Layout.fillWidth: true
                text: root.state.status_text
                // A failed save is shown in red, never in the success green.
                color: root.state.status_error ? Theme.redLight : Theme.green
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            DialogButton {
                objectName: "system_info_refresh"
                fade: 120
                text: "Atualizar"
                min_width: 96; label_padding: 28
                Layout.preferredHeight: 34
                label_size: 12; label_weight: 600
                enabled: !root.state.busy
                border.width: 1; border.color: Theme.borderStrong
                background: !enabled ? Theme.hover : hovered ? Theme.pressed : Theme.line
                onClicked: root.state.raise_refresh()
            }
            DialogButton {
                objectName: "system_info_save"
                fade: 120
                text: "Salvar em arquivo"
                min_width: 96; label_padding: 28
                Layout.preferredHeight: 34
                label_size: 12; label_weight: 600
                enabled: !root.state.busy
                border.width: 1; border.color: Theme.borderStrong
                background: !enabled ? Theme.hover : hovered ? Theme.pressed : Theme.line
                onClicked: root.state.raise_save_report()
            }
            DialogButton {
                objectName: "system_info_copy"
                fade: 120
                text: "Copiar"
                min_width: 96; label_padding: 28
                Layout.preferredHeight: 34
                label_size: 12; label_weight: 600
                enabled: !root.state.busy
                background: !enabled ? Theme.hover : hovered ? Theme.blue : Theme.blueSelection
                onClicked: root.state.raise_copy_report()
            }
        }
    ]
}
