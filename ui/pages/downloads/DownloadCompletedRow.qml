import QtQuick
import QtQuick.Layouts
import Halvo

// One recently completed download: the green check, its title, "Atualizado e pronto para jogar"
// and "JOGAR".
Rectangle {
    id: row
    required property int index
    required property string game_id
    required property string title
    signal play_game(string game_id)

    implicitWidth: left.implicitWidth + button.width + 32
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
            objectName: "completed_download_icon"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignVCenter
            svg: Icons.check
            color: "#22c55e"
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            PlainText {
                objectName: "completed_download_title"
                text: row.title
                font.pixelSize: 14
                font.weight: Font.Bold
                color: "#ffffff"
            }
            PlainText {
                objectName: "completed_download_status"
                text: "Atualizado e pronto para jogar"
                font.pixelSize: 11
                color: "#22c55e"
            }
        }
    }

    ButtonBase {
        id: button
        objectName: "completed_download_button"
        x: row.width - 16 - width
        y: 0
        width: label.implicitWidth + 24
        height: 28
        radius: 4
        idleColor: "#16a34a"
        onClicked: row.play_game(row.game_id)
        PlainText {
            id: label
            objectName: "completed_download_button_label"
            x: 12
            height: 28
            text: "JOGAR"
            font.pixelSize: 11
            font.weight: Font.Bold
            color: "#ffffff"
            verticalAlignment: Text.AlignVCenter
        }
    }
}
