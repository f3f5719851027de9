import QtQuick
import QtQuick.Layouts
import Halvo

// The selected game's wide art banner: the art cropped into a rounded frame whose height
// follows its width, darkened towards the bottom, with the game's logo (or, without a logo, its
// name) at the bottom left.
Rectangle {
    id: art
    property var art_image
    property var logo_image
    property string name: ""
    readonly property real banner_height: Math.max(220, Math.min(380, width * 1240 / 3840))
    readonly property real logo_box_height: Math.min(0.42 * banner_height, 110)
    readonly property bool has_logo: logo_probe.source_width > 0
    // The logo's own size (what the logo box scales).
    readonly property real logo_source_width: logo_probe.source_width
    readonly property real logo_source_height: logo_probe.source_height

    implicitHeight: banner_height
    Layout.minimumHeight: banner_height
    Layout.maximumHeight: banner_height
    color: Theme.backdrop
    radius: 12

    ImageProbe { id: logo_probe; source_image: art.logo_image }

    ClippedImage {
        objectName: "library_game_art_image"
        anchors.fill: parent
        radius: 12
        fill_mode: RoundedImageItem.Cover
        image: art.art_image
    }
    Rectangle {
        objectName: "library_game_art_shade"
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.4; color: "transparent" }
            GradientStop { position: 1.0; color: Theme.shadowAC8 }
        }
    }
    HostLoader {
        host: art
        active: art.has_logo
        sourceComponent: Item {
            id: logo_box
            readonly property LibraryGameArt game_art: (parent as HostLoader).host as LibraryGameArt
            objectName: "library_game_art_logo"
            readonly property real box_width: 0.45 * game_art.width
            readonly property real box_height: game_art.logo_box_height
            readonly property real scale_factor: game_art.logo_source_width > 0
                ? Math.min(box_width / game_art.logo_source_width,
                           box_height / game_art.logo_source_height) : 0
            x: 28
            y: game_art.banner_height - box_height - 24
            width: box_width
            height: box_height

            ClippedImage {
                objectName: "library_game_art_logo_image"
                fill_mode: RoundedImageItem.Stretch
                width: logo_box.game_art.logo_source_width * logo_box.scale_factor
                height: logo_box.game_art.logo_source_height * logo_box.scale_factor
                x: 0
                y: parent.height - height
                image: logo_box.game_art.logo_image
            }
        }
    }
    HostLoader {
        host: art
        active: !art.has_logo
        // The name is cut where it runs past the banner. The clip is the band between the
        // corner arcs (full width, the radius off the top and the bottom), which lies wholly
        // inside the rounded frame and holds the name's line, so nothing of the name is drawn
        // outside the rounded corners.
        sourceComponent: Item {
            id: name_box
            readonly property LibraryGameArt game_art: (parent as HostLoader).host as LibraryGameArt
            objectName: "library_game_art_name_clip"
            y: game_art.radius
            width: game_art.width
            height: game_art.banner_height - 2 * game_art.radius
            clip: true

            PlainText {
                objectName: "library_game_art_name"
                x: 28
                y: name_box.game_art.banner_height - implicitHeight - 22 - name_box.y
                text: name_box.game_art.name
                color: Theme.white
                font.pixelSize: 40
                font.weight: 900
            }
        }
    }
}
