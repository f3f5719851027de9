import QtQuick
import Halvo

// Reads whether a picture has pixels (source_width > 0) without drawing it; an absent picture
// (an undefined record field) counts as empty.
RoundedImageItem {
    property var source_image
    visible: false
    width: 0
    height: 0
    Binding on image {
        value: source_image
        when: source_image !== undefined && source_image !== null
    }
}
