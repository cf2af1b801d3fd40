import QtQuick
import Vusk.Screens.Home

// The exit-country line where a shell places it, left out (no room) without its model.
Loader {
    id: root

    property QtObject source: null
    property color color: "grey"
    property real fontSize: 12
    property int alignment: Text.AlignHCenter

    active: root.source !== null
    sourceComponent: ExitCountryLine {
        model: root.source
        color: root.color
        fontSize: root.fontSize
    }
}
