import QtQuick
import QtQuick.Layouts
import Halvo

// The selected game's portrait cover, 84 × 126 with 6 px rounded corners, centred in the
// status card and cropped to fill its box.
Item {
    id: cover
    property var image

    implicitWidth: 84
    implicitHeight: 126
    Layout.minimumWidth: 84
    Layout.minimumHeight: 126
    Layout.maximumHeight: 126

    ClippedImage {
        objectName: "library_cover_picture"
        x: Math.max(cover.width - 84, 0) / 2
        width: 84
        height: 126
        radius: 6
        fill_mode: RoundedImageItem.Cover
        image: cover.image
    }
}
