import QtQuick
import QtQuick.Layouts
import Halvo

// A 1 px separator across a menu.
Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.line }
