import QtQuick
import Vusk.UiKit

// Hands the glass layers below it the device pixel ratio and the glass quality in force: the
// area in which their glass refracts what lies behind it (the scope's other children).
GlassGroupHost {
    id: scope
    objectName: "glassScope"

    // The mark the layers look for among their ancestors.
    readonly property bool isGlassScope: true
}
