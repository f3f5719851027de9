import QtQuick
import Halvo

// The grey status sentence under the footer's status title.
PlainText {
    objectName: "library_status_line"
    color: Theme.idle
    font.pixelSize: 12
    font.weight: 400
}
