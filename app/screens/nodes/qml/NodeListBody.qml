import QtQuick
import Vusk.UiKit

// The route selector row on top and, filling the rest, a fixed node view chosen by the page
// that places the body.
Item {
    id: body
    objectName: "nodeListBody"

    // What the route selector row shows: whether node lines exist, and the chosen line's name
    // (empty for the default route). A tap asks for the line picker.
    property bool hasNodeLines: false
    property string chosenLine
    signal openNodeLinePicker()
    // The row on top; the kit's route selector row by default, none: left out.
    property Component routeSelector: routeRow
    // The node view below it.
    property Component nodeView: null

    Component {
        id: routeRow
        RouteSelectorRow {
            hasLines: body.hasNodeLines
            chosenLine: body.chosenLine
            onTapped: body.openNodeLinePicker()
        }
    }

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
