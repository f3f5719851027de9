import QtQuick
import QtQuick.Layouts
import Halvo

// The card of the login window: a rounded dark panel, clipped, with a blue accent line along
// its top edge and a title bar over its top 52 px that moves the window, holding a 28 px row 24
// px in: the logo, the product name, the "AUTENTICAÇÃO" badge, a drag area and the window
// buttons. Children go into the 432 px wide page area below the row (24 px padding, 14 px under
// the row).
Rectangle {
    id: frame
    property int frame_width: 480
    default property alias content: contentArea.data
    signal minimize()
    signal close()

    width: frame_width
    color: Theme.bar
    radius: 12
    clip: true
    border.width: 1
    border.color: Theme.border

    Rectangle {
        objectName: "login_accent_line"
        x: 0
        y: 0
        width: frame.width
        height: 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Theme.blue }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    WindowTitleBar {
        id: titleBar
        objectName: "login_title_bar"
        x: 0
        y: 0
        width: frame.width
        implicitHeight: 52
        color: "transparent"
        badge: false
        drag_name: "login_top_drag_area"
        buttons_right: 24
        buttons_y: titleRow.y + (titleRow.height - titleBar.buttons.height) / 2
        fade: 100
        buttons.objectName: "login_window_buttons"
        buttons.button_width: 26
        buttons.button_height: 26
        buttons.icon_x: 7.5
        buttons.icon_y: 7.5
        buttons.minimize_name: "login_minimize"
        buttons.minimize_icon_name: "login_minimize_icon"
        buttons.close_name: "login_close"
        buttons.close_icon_name: "login_close_icon"
        onMinimize: frame.minimize()
        onClose: frame.close()

        Item {
            id: titleRow
            objectName: "login_title_row"
            x: 24
            y: 24
            width: frame.width - 48
            height: 28

            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: parent.width - (titleBar.buttons_x - parent.x)
                spacing: 0

                RowLayout {
                    id: brand
                    objectName: "login_brand"
                    spacing: 8
                    Layout.alignment: Qt.AlignVCenter
                    // The product's PNG logo, shown 22 x 22 whatever its natural size.
                    GraphicImage {
                        objectName: "login_logo"
                        source: Icons.launcher
                        Layout.preferredWidth: 22
                        Layout.minimumWidth: 22
                        Layout.maximumWidth: 22
                        Layout.preferredHeight: 22
                    }
                    PlainText {
                        objectName: "login_product_name"
                        text: "HALVOLAUNCHER"
                        font.pixelSize: 13
                        font.weight: Font.ExtraBold
                        font.letterSpacing: 1
                        color: Theme.blueLight
                        Layout.preferredHeight: 28
                        verticalAlignment: Text.AlignVCenter
                    }
                    Rectangle {
                        objectName: "login_badge"
                        color: Theme.line
                        border.width: 1
                        border.color: Theme.borderStrong
                        radius: 4
                        Layout.preferredWidth: badgeText.implicitWidth + 12
                        Layout.preferredHeight: 20
                        PlainText {
                            id: badgeText
                            objectName: "login_badge_text"
                            x: 6
                            height: 20
                            text: "AUTENTICAÇÃO"
                            color: Theme.idle
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                WindowDragArea {
                    objectName: "login_drag_area"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0
                }
            }
        }
    }

    Item {
        id: contentArea
        objectName: "login_content"
        x: 24
        y: titleRow.y + titleRow.height + 14
        width: frame.width - 48
        height: Math.max(0, frame.height - y - 24)
    }
}
