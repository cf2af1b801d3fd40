import QtQuick
import QtQuick.Window

// Hands the glass layers below it the device pixel ratio and the glass quality in force.
Item {
    id: scope
    objectName: "glassScope"

    // "standard" or "ultra"
    property string quality: "standard"
    readonly property real devicePixelRatio: Screen.devicePixelRatio
    // The mark the layers look for among their ancestors.
    readonly property bool isGlassScope: true
}
