import QtQuick
import Halvo

// The hub page of the game selected in the library: a 52 px header, the scrolling content and a
// 96 px footer. It reads the main window's state and raises the main window's callbacks itself;
// the library page only passes its state and keeps the expanded flag of the achievements list.
Item {
    id: detail
    objectName: "library_game_detail"

    // The main window's state (MainWindowState).
    property var state: null
    // True while every achievement card is shown; the show-all link flips it. The library page
    // owns the value so that it survives this page being rebuilt.
    property bool achievements_expanded: false
}
