import QtQuick
import Halvo

// The product mark: a rounded blue square with a white "H".
Rectangle {
    id: logo
    property int letterSize: 10
    width: 16; height: 16
    radius: 3
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.blue }
        GradientStop { position: 1; color: Theme.blue }
    }
    PlainText {
        objectName: "logo_letter"
        anchors.centerIn: parent
        text: "H"
        color: Theme.white
        font.pixelSize: logo.letterSize
        font.weight: Font.Black
    }
}
