import QtQuick
import Halvo

// The grey status sentence under the footer's status title: one line, elided at its column's
// right edge.
PlainText {
    objectName: "library_status_line"
    color: Theme.idle
    font.pixelSize: 12
    font.weight: 400
    elide: Text.ElideRight
}
