import QtQuick
import QtQuick.Layouts
import Halvo

// One row of the downloads page's lists. Queued: the grey gamepad, the title, the status ("Na
// fila de download" when it has none), the detail text and "BAIXAR AGORA". Completed: the green
// check, the title, "Atualizado e pronto para jogar" and "JOGAR". The button raises
// action(game_id).
Rectangle {
    id: row
    required property int index
    required property string game_id
    required property string title
    required property string status
    required property string detail
    property bool completed: false
    readonly property string name: completed ? "completed_download" : "download_queue"
    signal action(string game_id)

    implicitWidth: left.implicitWidth + right.implicitWidth + 32
    implicitHeight: 58
    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 6

    RowLayout {
        id: left
        x: 16
        height: 58
        spacing: 14
        SvgIcon {
            objectName: row.name + "_icon"
            Layout.preferredWidth: row.completed ? 18 : 20
            Layout.preferredHeight: row.completed ? 18 : 20
            Layout.alignment: Qt.AlignVCenter
            svg: row.completed ? Icons.check : Icons.gamepad
            color: row.completed ? Theme.green : Theme.muted
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            PlainText {
                objectName: row.name + "_title"
                text: row.title
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.white
            }
            PlainText {
                objectName: row.name + "_status"
                text: row.completed ? "Atualizado e pronto para jogar"
                                    : row.status !== "" ? row.status : "Na fila de download"
                font.pixelSize: 11
                color: row.completed ? Theme.green : Theme.muted
            }
        }
    }

    // The button at the right edge: alone in a completed row, after the detail text in a queued
    // one.
    HostLoader {
        id: right
        host: row
        sourceComponent: row.completed ? play_side : queue_side
    }
    Component {
        id: play_side
        RowButton {
            // Made by the Loader `right`: the row is read through it.
            readonly property DownloadRow download_row: (parent as HostLoader).host as DownloadRow
            x: download_row.width - 16 - width
            width: implicitWidth
            height: 28
            padding: 12
            idleColor: Theme.greenDark
            name: download_row.name
            text: "JOGAR"
            text_size: 11
            onClicked: download_row.action(download_row.game_id)
        }
    }
    Component {
        id: queue_side
        RowLayout {
            id: queue_row
            readonly property DownloadRow download_row: (parent as HostLoader).host as DownloadRow
            x: download_row.width - 16 - width
            height: 58
            spacing: 10
            PlainText {
                objectName: "download_queue_detail"
                Layout.fillHeight: true
                text: queue_row.download_row.detail
                font.pixelSize: 12
                color: Theme.idle
                verticalAlignment: Text.AlignVCenter
            }
            RowButton {
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: 28
                Layout.alignment: Qt.AlignTop
                padding: 10
                idleColor: Theme.line
                hoverColor: Theme.blueDark
                fade: 120
                name: queue_row.download_row.name
                text: "BAIXAR AGORA"
                text_size: 10
                onClicked: queue_row.download_row.action(queue_row.download_row.game_id)
            }
        }
    }

    component RowButton: ButtonBase {
        id: button
        property string name
        property real padding
        property alias text: label.text
        property alias text_size: label.font.pixelSize
        objectName: name + "_button"
        implicitWidth: label.implicitWidth + 2 * padding
        radius: 4
        PlainText {
            id: label
            objectName: button.name + "_button_label"
            x: button.padding
            height: 28
            font.weight: Font.Bold
            color: Theme.white
            verticalAlignment: Text.AlignVCenter
        }
    }
}
