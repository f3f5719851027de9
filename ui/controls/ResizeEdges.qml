import QtQuick

// Resize handles along the edges of a frameless window: `edge` px wide strips and corners that
// start the system's interactive resize. Place it last in the window so it lies on top.
Item {
    id: edges
    property int edge: 4
    anchors.fill: parent

    component Handle: MouseArea {
        property int edges: 0
        cursorShape: (edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge)) ? Qt.SizeFDiagCursor
                   : (edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge)) ? Qt.SizeBDiagCursor
                   : (edges & (Qt.LeftEdge | Qt.RightEdge)) ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPressed: if (Window.window) Window.window.startSystemResize(edges)
    }

    Handle { objectName: "resize_left"; edges: Qt.LeftEdge; x: 0; y: edges.edge; width: edges.edge; height: parent.height - 2 * edges.edge }
    Handle { objectName: "resize_right"; edges: Qt.RightEdge; x: parent.width - edges.edge; y: edges.edge; width: edges.edge; height: parent.height - 2 * edges.edge }
    Handle { objectName: "resize_top"; edges: Qt.TopEdge; x: edges.edge; y: 0; width: parent.width - 2 * edges.edge; height: edges.edge }
    Handle { objectName: "resize_bottom"; edges: Qt.BottomEdge; x: edges.edge; y: parent.height - edges.edge; width: parent.width - 2 * edges.edge; height: edges.edge }
    Handle { edges: Qt.LeftEdge | Qt.TopEdge; x: 0; y: 0; width: edges.edge; height: edges.edge }
    Handle { edges: Qt.RightEdge | Qt.TopEdge; x: parent.width - edges.edge; y: 0; width: edges.edge; height: edges.edge }
    Handle { edges: Qt.LeftEdge | Qt.BottomEdge; x: 0; y: parent.height - edges.edge; width: edges.edge; height: edges.edge }
    Handle { edges: Qt.RightEdge | Qt.BottomEdge; x: parent.width - edges.edge; y: parent.height - edges.edge; width: edges.edge; height: edges.edge }
}
