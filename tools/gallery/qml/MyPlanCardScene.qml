import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The My Plan card on the home background, as wide as a home column places it: once at the
// height it needs, and once in a taller slot, where the stock card keeps its figures at the
// bottom. The taller one shows only where the window has room for it below the first.
Rectangle {
    id: scene

    required property QtObject model

    color: (Theme.revision, Theme.homeBackground(Theme.drawsDark))

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: Math.min(scene.width - 32, 440)
        spacing: 24

        MyPlanCard {
            id: fitted
            objectName: "galleryPlanCard"
            width: column.width
            height: implicitHeight
            model: scene.model
        }
        MyPlanCard {
            objectName: "galleryPlanCardTall"
            visible: column.y + fitted.height + column.spacing + height + 24 <= scene.height
            width: column.width
            height: Math.max(implicitHeight, 260)
            model: scene.model
        }
    }
}
