import QtQuick
import QtQuick.Layouts
import Halvo

// The checkout after an acquisition: the green banner and "VER NA BIBLIOTECA", which raises
// open_library.
ColumnLayout {
    id: block
    signal open_library()
    spacing: 12

    Rectangle {
        objectName: "checkout_success_banner"
        Layout.fillWidth: true
        Layout.preferredHeight: 42
        radius: 6
        color: Theme.alpha(Theme.green, 0.13)
        border.width: 1
        border.color: Theme.green
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            SvgIcon {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                svg: Icons.svg('<polyline points="20 6 9 17 4 12"/>', 2.5)
                color: Theme.green
            }
            PlainText {
                objectName: "checkout_success_text"
                Layout.fillWidth: true
                text: "Jogo adquirido com sucesso! Já está na sua biblioteca."
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.green
                elide: Text.ElideRight
            }
        }
    }

    ButtonBase {
        objectName: "checkout_open_library"
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        radius: 6
        fade: 120
        idleColor: Theme.blueSelection
        hoverColor: Theme.blue
        onClicked: block.open_library()
        RowLayout {
            anchors.centerIn: parent
            spacing: 6
            PlainText {
                text: "VER NA BIBLIOTECA"
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
            SvgIcon {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                svg: Icons.svg('<line x1="5" y1="12" x2="19" y2="12"/><polyline points="12 5 19 12 12 19"/>', 2.5)
                color: Theme.white
            }
        }
    }
}
