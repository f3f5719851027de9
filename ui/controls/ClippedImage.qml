import QtQuick
import Halvo

// A picture clipped to rounded corners (fill_mode Cover by default); a graphic without a name.
RoundedImageItem {
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
