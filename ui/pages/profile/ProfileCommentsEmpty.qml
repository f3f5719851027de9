import QtQuick
import Halvo

// The comments card's placeholder while the profile has no comments.
Rectangle {
    implicitHeight: 70
    color: "#151515"
    radius: 6
    PlainText {
        objectName: "profile_comments_empty_text"
        anchors.centerIn: parent
        text: "Nenhum comentário publicado ainda neste perfil. Seja o primeiro!"
        font.pixelSize: 11
        color: "#6f6f6f"
    }
}
