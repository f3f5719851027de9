import QtQuick
import QtQuick.Layouts
import Halvo

// The system-information window: the title bar with minimise, the report as a list of section
// headers and label/value rows (a busy panel while it is collected), and the bottom bar with the
// status line (green, or red for a failure), "Atualizar", "Salvar em arquivo" and "Copiar".
// 680 x 600, frameless.
Window {
    id: root
    required property SystemInfoWindowState state

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Informações do Sistema - HalvoLauncher"
    color: "transparent"
    width: 680; height: 600
    minimumWidth: 680; maximumWidth: 680
    minimumHeight: 600; maximumHeight: 600

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.bar
        border.color: Theme.border
        border.width: 1
        clip: true

        ColumnLayout {
            anchors.fill: parent
            anchors.bottomMargin: 16
            spacing: 0

            WindowTitleBar {
                objectName: "system_info_title_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                title: "Informações do Sistema"
                subtitle: "Hardware, sistema e instalação — útil para pedir suporte"
                // A lightning bolt.
                icon: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="#ffffff"><polygon points="13 2 3 14 12 14 11 22 21 10 12 10 13 2"/></svg>'
                onClose: root.state.raise_close()
                onMinimize: root.state.raise_minimize()
            }

            Rectangle {
                objectName: "system_info_report_box"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                Layout.margins: 16
                radius: 8
                color: Theme.hover
                border.color: Theme.border
                clip: true

                Loader {
                    anchors.fill: parent
                    active: root.state.busy
                    sourceComponent: Item {
                        objectName: "system_info_busy"
                        PlainText {
                            objectName: "system_info_busy_text"
                            anchors.centerIn: parent
                            text: "Coletando informações..."
                            color: "#a3a3a3"
                            font.pixelSize: 13
                        }
                    }
                }
                Loader {
                    anchors.fill: parent
                    anchors.margins: 8
                    active: !root.state.busy
                    sourceComponent: ListView {
                        objectName: "system_info_list"
                        model: root.state.rows
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.VerticalFlick
                        delegate: Item {
                            required property string label
                            required property string value
                            required property bool is_header
                            width: ListView.view.width
                            height: is_header ? 40 : 28
                            PlainText {
                                objectName: is_header ? "system_info_header" : "system_info_label"
                                x: 8
                                width: is_header ? parent.width - 16 : 170
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.verticalCenterOffset: is_header ? 4 : 0
                                text: label
                                color: is_header ? "#60a5fa" : Theme.light
                                font.pixelSize: is_header ? 11 : 12
                                font.weight: is_header ? 800 : 600
                                elide: Text.ElideRight
                            }
                            PlainText {
                                objectName: "system_info_value"
                                visible: !is_header
                                x: 186
                                width: parent.width - 194
                                anchors.verticalCenter: parent.verticalCenter
                                text: value
                                font.pixelSize: 12
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                }
                // The copy buffer: a read-only text input that holds the report text.
                TextInput {
                    objectName: "system_info_copy_buffer"
                    visible: false
                    readOnly: true
                    text: root.state.report_text
                }
            }

            RowLayout {
                objectName: "system_info_footer"
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                spacing: 10
                PlainText {
                    objectName: "system_info_status"
                    Layout.fillWidth: true
                    text: root.state.status_text
                    color: root.state.status_error ? "#f87171" : "#22c55e"
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
                DialogButton {
                    objectName: "system_info_refresh"
                    text: "Atualizar"
                    min_width: 96
                    Layout.preferredHeight: 34
                    label_size: 12; label_weight: 600
                    enabled: !root.state.busy
                    border.width: 1; border.color: "#383838"
                    background: enabled && hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_refresh()
                }
                DialogButton {
                    objectName: "system_info_save"
                    text: "Salvar em arquivo"
                    min_width: 96
                    Layout.preferredHeight: 34
                    label_size: 12; label_weight: 600
                    enabled: !root.state.busy
                    border.width: 1; border.color: "#383838"
                    background: enabled && hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_save_report()
                }
                DialogButton {
                    objectName: "system_info_copy"
                    text: "Copiar"
                    min_width: 96
                    Layout.preferredHeight: 34
                    label_size: 12; label_weight: 600
                    enabled: !root.state.busy
                    background: enabled ? (hovered ? Theme.blueLight : Theme.blue) : Theme.line
                    onClicked: root.state.raise_copy_report()
                }
            }
        }
    }
}
