import QtQuick

// Text that is never interpreted as markup and is exposed to accessibility with its current
// text as its name.
Text {
    textFormat: Text.PlainText
    color: "#ffffff"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
