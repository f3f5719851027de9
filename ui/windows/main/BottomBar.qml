import QtQuick
import QtQuick.Layouts
import Halvo

// The 50 px bottom bar: "ADICIONAR UM JOGO", the download status pill and "AMIGOS E CONVERSAS"
// with the friend count.
Rectangle {
    id: bar
    property bool downloads_page_open: false
    property bool download_active: false
    property bool download_paused: false
    property real download_progress: 0
    property string download_network_rate: ""
    property string download_game_name: ""
    property int friends_count: 0
    signal add_game_clicked()
    signal downloads_clicked()
    signal friends_clicked()

    height: 50
    implicitHeight: 50
    color: Theme.bar

    Rectangle { x: 0; y: 0; width: bar.width; height: 1; color: Theme.line }

    // The middle cell: the pill's preferred width, at least 320, at most what the two buttons leave.
    readonly property real middle_width: Math.max(320, Math.min(pill.preferred_width,
                                                   bar.width - 32 - addButton.width - friendsButton.width))
    // Space-between: each group at its preferred width, the rest split around the pill.
    readonly property real gap: Math.max(0, (bar.width - 32 - addButton.width - middle_width - friendsButton.width) / 2)

    ButtonBase {
        id: addButton
        objectName: "add_game_button"
        x: 16; y: 8
        width: addRow.implicitWidth + 24
        height: 34
        radius: 6
        idleColor: "transparent"
        hoverColor: Theme.line
        fade: Theme.barFade
        onClicked: bar.add_game_clicked()
        RowLayout {
            id: addRow
            x: 12
            height: 34
            spacing: 8
            PlainText {
                objectName: "add_game_plus"
                Layout.preferredHeight: 34
                verticalAlignment: Text.AlignVCenter
                text: "+"
                font.pixelSize: 14
                font.weight: Font.ExtraBold
                color: addButton.hovered ? Theme.white : Theme.idle
            }
            PlainText {
                objectName: "add_game_label"
                Layout.preferredHeight: 34
                verticalAlignment: Text.AlignVCenter
                text: "ADICIONAR UM JOGO"
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.6
                color: addButton.hovered ? Theme.white : Theme.idle
            }
        }
    }

    DownloadBar {
        id: pill
        objectName: "download_bar"
        x: addButton.x + addButton.width + bar.gap
        y: 7
        width: bar.middle_width
        cell_width: bar.middle_width
        downloads_page_open: bar.downloads_page_open
        download_active: bar.download_active
        download_paused: bar.download_paused
        download_progress: bar.download_progress
        download_network_rate: bar.download_network_rate
        download_game_name: bar.download_game_name
        onDownloads_clicked: bar.downloads_clicked()
    }

    ButtonBase {
        id: friendsButton
        objectName: "friends_button"
        x: bar.width - 16 - width
        y: 8
        width: friendsRow.implicitWidth + 24
        height: 34
        radius: 6
        idleColor: "transparent"
        hoverColor: Theme.line
        fade: Theme.barFade
        onClicked: bar.friends_clicked()
        RowLayout {
            id: friendsRow
            x: 12
            height: 34
            spacing: 8
            SvgIcon {
                objectName: "friends_icon"
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignVCenter
                svg: Icons.friends
                color: friendsButton.hovered ? Theme.blueLight : Theme.idle
            }
            PlainText {
                objectName: "friends_label"
                Layout.preferredHeight: 34
                verticalAlignment: Text.AlignVCenter
                text: "AMIGOS E CONVERSAS"
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.6
                color: friendsButton.hovered ? Theme.white : Theme.idle
            }
            HostLoader {
                objectName: "friends_count_badge"
                host: bar
                active: bar.friends_count > 0
                visible: active
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: FriendsCountBadge {
                    readonly property BottomBar bottom_bar: (parent as HostLoader).host as BottomBar
                    objectName: "friends_count_pill"
                    count: bottom_bar.friends_count
                }
            }
        }
    }
}
