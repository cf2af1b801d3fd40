import QtQuick
import Vusk.UiKit

// The route selector row on top and, filling the rest, a fixed node view chosen by the page
// that places the body.
Item {
    id: body
    objectName: "nodeListBody"

    // The route selector row; none: left out.
    property Component routeSelector: null
    // The node view below it.
    property Component nodeView: null

    Loader {
        id: route
        width: parent.width
        active: body.routeSelector !== null
        sourceComponent: body.routeSelector
    }
    Loader {
        objectName: "nodeListBodyView"
        anchors.top: route.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        sourceComponent: body.nodeView
    }
}
