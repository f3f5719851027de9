import QtQuick
import QtQuick.Layouts
import Halvo

// The downloads page with nothing to download: the green check, "Nenhum download ou
// atualização na fila", its explanation and "VER MINHA BIBLIOTECA" (shows the library).
Rectangle {
    id: card
    // The downloads page (its callbacks).
    // Untyped: as DownloadsPage it would make DownloadsPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page

    implicitWidth: Math.max(48, title.implicitWidth, subtitle.implicitWidth, label.implicitWidth + 32)
    implicitHeight: 180
    color: Theme.bar
    border.width: 1
    border.color: Theme.border
    radius: 8

    ColumnLayout {
        objectName: "downloads_empty_content"
        width: card.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            objectName: "downloads_empty_tile"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignHCenter
            color: Theme.line
            radius: 24
            SvgIcon {
                objectName: "downloads_empty_icon"
                x: 13; y: 13; width: 22; height: 22
                svg: Icons.check
                color: Theme.green
            }
        }
        PlainText {
            id: title
            objectName: "downloads_empty_title"
            Layout.fillWidth: true
            text: "Nenhum download ou atualização na fila"
            font.pixelSize: 15
            font.weight: Font.Bold
            color: Theme.white
            horizontalAlignment: Text.AlignHCenter
        }
        PlainText {
            id: subtitle
            objectName: "downloads_empty_subtitle"
            Layout.fillWidth: true
            text: "Todos os seus jogos estão atualizados e prontos para jogar."
            font.pixelSize: 12
            color: Theme.muted
            horizontalAlignment: Text.AlignHCenter
        }
        ButtonBase {
            objectName: "downloads_empty_button"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            radius: 4
            idleColor: Theme.blueDark
            onClicked: card.page.open_library()
            PlainText {
                id: label
                objectName: "downloads_empty_button_label"
                anchors.centerIn: parent
                text: "VER MINHA BIBLIOTECA"
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Theme.white
            }
        }
    }
}
