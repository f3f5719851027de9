import QtQuick
import QtQuick.Layouts
import Halvo

// One queued download: gamepad icon, title and status ("Na fila de download" when it has none),
// the detail text and "BAIXAR AGORA".
Rectangle {
    id: row
    required property int index
    required property string game_id
    required property string title
    required property string status
    required property string detail
    signal start_download(string game_id)

    implicitWidth: left.implicitWidth + right.implicitWidth + 32
    implicitHeight: 58
    color: "#1b1b1b"
    border.width: 1
    border.color: "#262626"
    radius: 6

    RowLayout {
        id: left
        x: 16
        height: 58
        spacing: 14
        SvgIcon {
            objectName: "download_queue_icon"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignVCenter
            svg: Icons.gamepad
            color: "#6f6f6f"
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            PlainText {
                objectName: "download_queue_title"
                text: row.title
                font.pixelSize: 14
                font.weight: Font.Bold
                color: "#ffffff"
            }
            PlainText {
                objectName: "download_queue_status"
                text: row.status !== "" ? row.status : "Na fila de download"
                font.pixelSize: 11
                color: "#6f6f6f"
            }
        }
    }

    RowLayout {
        id: right
        x: row.width - 16 - width
        height: 58
        spacing: 10
        PlainText {
            objectName: "download_queue_detail"
            Layout.fillHeight: true
            text: row.detail
            font.pixelSize: 12
            color: "#a3a3a3"
            verticalAlignment: Text.AlignVCenter
        }
        ButtonBase {
            id: button
            objectName: "download_queue_button"
            Layout.preferredWidth: label.implicitWidth + 20
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignTop
            radius: 4
            idleColor: "#222222"
            hoverColor: "#1d4ed8"
            pressedColor: hoverColor
            fade: 120
            onClicked: row.start_download(row.game_id)
            PlainText {
                id: label
                objectName: "download_queue_button_label"
                x: 10
                height: 28
                text: "BAIXAR AGORA"
                font.pixelSize: 10
                font.weight: Font.Bold
                color: "#ffffff"
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
