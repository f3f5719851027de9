import QtQuick

// A Loader that hands the item it makes the object that item reads from: an item made from a
// Component cannot name the ids of the file around it, so it reads `(parent as HostLoader).host`,
// cast to the host's type, and the reads are checked against that type.
Loader {
    property QtObject host
}
