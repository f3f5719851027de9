pragma Singleton
import QtQuick
import Halvo

// The launcher's one dark palette (the colours come from the C++ table ThemeColors, which the
// standard widgets use too), font sizes and motion timings.
QtObject {
    // Surfaces
    readonly property color bar: ThemeColors.bar  // bars, panels, window background
    readonly property color hover: ThemeColors.hover  // hover fills, secondary window backgrounds
    readonly property color line: ThemeColors.line  // separator lines, active fills
    readonly property color pressed: ThemeColors.pressed  // pressed fills
    readonly property color border: ThemeColors.border
    readonly property color borderStrong: ThemeColors.borderStrong
    readonly property color backdrop: ThemeColors.backdrop

    // Text and icons
    readonly property color muted: ThemeColors.muted
    readonly property color idle: ThemeColors.idle
    readonly property color light: ThemeColors.light
    readonly property color white: ThemeColors.white

    // Accents
    readonly property color blue: ThemeColors.blue
    readonly property color blueLight: ThemeColors.blueLight
    readonly property color blueDark: ThemeColors.blueDark
    readonly property color blueSelection: ThemeColors.blueSelection
    readonly property color green: ThemeColors.green
    readonly property color greenDark: ThemeColors.greenDark
    readonly property color amber: ThemeColors.amber
    readonly property color red: ThemeColors.red
    readonly property color redLight: ThemeColors.redLight
    readonly property color redDark: ThemeColors.redDark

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

    // Puts the launcher's dark scheme into a window's palette, the one its standard widgets
    // (scroll bars, fields) draw with, whatever scheme the system or the application has; the same
    // roles and colours as the application palette the engine sets.
    function selectDarkScheme(p) {
        p.window = bar; p.windowText = white
        p.base = bar; p.alternateBase = hover
        p.text = white; p.placeholderText = muted
        p.button = line; p.buttonText = white; p.brightText = white
        p.light = borderStrong; p.midlight = borderStrong; p.mid = idle; p.dark = line
        p.shadow = "#000000"
        p.highlight = blueSelection; p.highlightedText = white
        p.toolTipBase = hover; p.toolTipText = white
        p.link = blueLight
        p.disabled.windowText = muted; p.disabled.text = muted; p.disabled.buttonText = muted
    }
}
