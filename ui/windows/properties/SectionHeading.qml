import QtQuick
import Halvo

// The caption that opens a group of settings: one upper-case line in the accent blue, never
// wrapped or elided.
PlainText {
    color: "#60a5fa"
    font.pixelSize: 11
    font.weight: 800
    font.letterSpacing: 0.5
}
