import QtQuick
import Halvo

// A picture of the application fitted to its box, exposed to accessibility as a graphic without
// a name.
PictureItem {
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
