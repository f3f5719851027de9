import QtQuick
import Halvo

// The community page's header: the blue globe beside the title "COMUNIDADE" over its one-line
// subtitle. Display only.
Item {
    id: header
    implicitWidth: 32 + titles.implicitWidth
    implicitHeight: Math.max(22, titles.implicitHeight)

    SvgIcon {
        objectName: "community_globe"
        x: 0
        y: (header.height - 22) / 2
        width: 22
        height: 22
        svg: Icons.globe
        color: "#60a5fa"
    }
    Column {
        id: titles
        x: 32
        height: header.height
        spacing: 2
        PlainText {
            objectName: "community_title"
            text: "COMUNIDADE"
            color: "#ffffff"
            font.pixelSize: 20
            font.weight: Font.Black
        }
        PlainText {
            objectName: "community_subtitle"
            text: "Encontre jogadores, veja o que seus amigos estão jogando e visite perfis."
            color: "#a3a3a3"
            font.pixelSize: 12
        }
    }
}
