import QtQuick

// A ListView that hands the items it makes (delegates, header, footer) the object they read from:
// an item made from a Component cannot name the ids of the file around it, so it reads
// `(ListView.view as HostListView).host`, cast to the host's type. That holds wherever the view
// sits in its file, unlike a walk up the item's parents.
ListView {
    property QtObject host
}
