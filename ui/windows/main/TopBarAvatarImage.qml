import QtQuick
import Halvo

// The user's avatar picture in the top bar's 18 x 18 frame (cover fit, rounded inside).
ClippedImage {
    x: 0; y: 0; width: 18; height: 18
    radius: 4
    fill_mode: RoundedImageItem.Cover
}
