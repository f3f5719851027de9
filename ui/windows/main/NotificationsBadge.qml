import QtQuick
import Halvo

// The green unread dot of the notifications button.
Rectangle { x: 21; y: 3; width: 6; height: 6; radius: 3; color: Theme.green }
