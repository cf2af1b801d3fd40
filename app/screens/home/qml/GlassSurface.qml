import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// A surface of the floating bar. With glass on, the content is drawn through a glass layer
// with the settings and shadows; with glass off it lies on a stadium with two soft shadows
// (three times as strong in the dark look).
Item {
    id: surface

    property bool glassOn: false
    property var glassSettings: ({})
    property var shadows: []
    property var effectSettings: ({})
    default property alias content: contentSlot.data

    objectName: surface.glassOn ? "glassSurface" : "plainSurface"

    Loader {
        anchors.fill: parent
        active: surface.glassOn
        sourceComponent: GlassLayer {
            glassSettings: surface.glassSettings
            shadows: surface.shadows
        }
    }

    BoxShadows {
        objectName: "plainSurfaceShadows"
        anchors.fill: parent
        visible: !surface.glassOn
        shadows: surface.glassOn ? [] : (Theme.revision, ShellBars.glassOffShadows(Theme.drawsDark))
        radius: height / 2
    }

    Item {
        id: contentSlot
        anchors.fill: parent
    }
}
