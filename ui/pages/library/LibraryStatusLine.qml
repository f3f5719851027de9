import QtQuick
import Halvo

// The grey status sentence under the footer's status title.
PlainText {
    objectName: "library_status_line"
    color: "#A3A3A3"
    font.pixelSize: 12
    font.weight: 400
}
