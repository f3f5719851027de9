import QtQuick
import Halvo

// A section heading of the setup wizard's options page.
PlainText {
    color: Theme.muted
    font.pixelSize: 11; font.weight: 800
    font.letterSpacing: 0.6
}
