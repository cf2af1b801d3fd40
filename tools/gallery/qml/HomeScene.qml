import QtQuick
import Vusk.Screens.Home

// The home page as the home route shows it, over the screen the gallery built (its `page`
// property is the page's model).
Item {
    id: scene

    required property QtObject screen

    HomePage {
        anchors.fill: parent
        model: scene.screen.page
    }
}
