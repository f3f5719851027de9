pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// Reads whether a picture has pixels (source_width > 0) without drawing it; an absent picture
// (an undefined record field) counts as empty.
RoundedImageItem {
    id: probe
    property var source_image
    visible: false
    width: 0
    height: 0
    Binding on image {
        value: probe.source_image
        when: probe.source_image !== undefined && probe.source_image !== null
    }
}
