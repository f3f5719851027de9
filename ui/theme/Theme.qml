pragma Singleton
import QtQuick

// The launcher's one dark palette, font sizes and motion timings.
QtObject {
    // Surfaces
    readonly property color bar: "#151515"          // bars, panels, window background
    readonly property color hover: "#1b1b1b"        // hover fills, secondary window backgrounds
    readonly property color line: "#222222"         // separator lines, active fills
    readonly property color pressed: "#2b2b2b"      // pressed fills
    readonly property color border: "#262626"
    readonly property color borderStrong: "#383838"
    readonly property color backdrop: "#0e0e0e"

    // Text and icons
    readonly property color muted: "#6f6f6f"
    readonly property color idle: "#a3a3a3"
    readonly property color light: "#d9d9d9"
    readonly property color white: "#ffffff"

    // Accents
    readonly property color blue: "#3b82f6"
    readonly property color blueLight: "#60a5fa"
    readonly property color blueDark: "#1d4ed8"
    readonly property color blueSelection: "#2563eb"
    readonly property color green: "#22c55e"
    readonly property color greenDark: "#16a34a"
    readonly property color amber: "#f59e0b"
    readonly property color red: "#ef4444"
    readonly property color redLight: "#f87171"
    readonly property color redDark: "#7f1d1d"

    // A colour with an opacity (0..1) in its alpha channel.
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Motion
    readonly property int menuRowFade: 100    // top bar menu-row and window buttons
    readonly property int barFade: 120        // tabs, bottom bar, menu entries
    readonly property int menuOpen: 110       // dropdown fade-in

    // Presence colour of the user's own avatar frame (top bar).
    function presenceColor(key) {
        if (key === "in_game") return green
        if (key === "online") return blue
        if (key === "away") return amber
        return borderStrong
    }
}
