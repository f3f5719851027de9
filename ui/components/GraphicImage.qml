import QtQuick

// An image exposed to accessibility as a graphic without a name.
Image {
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
