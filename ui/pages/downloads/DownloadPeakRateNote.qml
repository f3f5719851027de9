import QtQuick
import Halvo

// "• Pico: " and the download's highest network rate, after the network rate value.
PlainText {
    property string rate_text: ""
    text: "• Pico: " + rate_text
    font.pixelSize: 11
    color: "#6f6f6f"
    verticalAlignment: Text.AlignVCenter
}
