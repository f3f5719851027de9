import QtQuick
import QtQuick.Layouts
import Halvo

// One recently played game: the gamepad badge, the title and "<playtime> registradas • <when>".
Item {
    id: row
    required property string title
    required property string playtime
    required property string last_played

    implicitHeight: 34
    RowLayout {
        anchors.fill: parent
        spacing: 10
        Rectangle {
            objectName: "recent_game_badge"
            Layout.preferredWidth: 30
            Layout.minimumWidth: 30
            Layout.maximumWidth: 30
            Layout.preferredHeight: 30
            color: Theme.line
            radius: 6
            SvgIcon { objectName: "recent_game_icon"; x: 8; y: 8; width: 14; height: 14; svg: Icons.gamepad; color: Theme.blueLight }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            PlainText {
                objectName: "recent_game_title"
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.white
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "recent_game_detail"
                Layout.fillWidth: true
                text: row.playtime + " registradas  •  " + row.last_played
                font.pixelSize: 10
                color: Theme.muted
                elide: Text.ElideRight
            }
        }
    }
}
