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
    readonly property color shadow: ThemeColors.shadow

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

    // Other shades
    readonly property color purple: ThemeColors.purple
    readonly property color unrated: ThemeColors.unrated
    readonly property color widgetMid: ThemeColors.widgetMid
    readonly property color widgetDark: ThemeColors.widgetDark

    // Translucent variants: nameAxx is name with the alpha byte 0xxx.
    readonly property color shadowA30: ThemeColors.shadowA30
    readonly property color shadowA50: ThemeColors.shadowA50
    readonly property color shadowA99: ThemeColors.shadowA99
    readonly property color shadowAB8: ThemeColors.shadowAB8
    readonly property color shadowAC8: ThemeColors.shadowAC8
    readonly property color backdropAE5: ThemeColors.backdropAE5
    readonly property color backdropAE6: ThemeColors.backdropAE6
    readonly property color hoverA87: ThemeColors.hoverA87
    readonly property color lineA00: ThemeColors.lineA00
    readonly property color idleA28: ThemeColors.idleA28
    readonly property color blueA26: ThemeColors.blueA26
    readonly property color blueA45: ThemeColors.blueA45
    readonly property color blueA54: ThemeColors.blueA54
    readonly property color blueA66: ThemeColors.blueA66
    readonly property color blueA87: ThemeColors.blueA87
    readonly property color blueDarkA21: ThemeColors.blueDarkA21
    readonly property color blueDarkA26: ThemeColors.blueDarkA26
    readonly property color greenA21: ThemeColors.greenA21
    readonly property color greenA26: ThemeColors.greenA26
    readonly property color amberA45: ThemeColors.amberA45
    readonly property color amberA66: ThemeColors.amberA66
    readonly property color redA21: ThemeColors.redA21
    readonly property color redA33: ThemeColors.redA33
    readonly property color redA80: ThemeColors.redA80
    readonly property color redA87: ThemeColors.redA87

    // A colour with an opacity (0..1) in its alpha channel.
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Motion
    readonly property int menuRowFade: 100    // top bar menu-row and window buttons
    readonly property int barFade: 120        // tabs, bottom bar, menu entries
    readonly property int menuOpen: 110       // dropdown fade-in

    // Puts the launcher's dark scheme into a window's palette, the one its standard widgets
    // (scroll bars, fields) draw with, whatever scheme the system or the application has; the same
    // roles and colours as the application palette the engine sets.
    function selectDarkScheme(p) {
        p.window = bar; p.windowText = white
        p.base = bar; p.alternateBase = hover
        p.text = white; p.placeholderText = muted
        p.button = line; p.buttonText = white; p.brightText = white
        p.light = borderStrong; p.midlight = borderStrong; p.mid = idle; p.dark = line
        p.shadow = shadow
        p.highlight = blueSelection; p.highlightedText = white
        p.toolTipBase = hover; p.toolTipText = white
        p.link = blueLight
        p.disabled.windowText = muted; p.disabled.text = muted; p.disabled.buttonText = muted
    }
}
