import QtQuick
import Halvo

// The blue unread dot of the announcements button.
Rectangle { x: 21; y: 3; width: 6; height: 6; radius: 3; color: Theme.blue }
