import QtQuick
import Vusk.UiKit

// The strip of the recommended apps: inset 10 at the sides and 8 at the top, a horizontal list
// 96 high (inset 4) with one tile per app and 12 between two tiles; nothing at all for fewer than
// two apps. Its model is a RecommendedAppsStripModel, which rebuilds once the panel start-up is
// ready.
Item {
    id: root

    required property QtObject model
    property color nameColor: Theme.textPrimaryColor
    property real textScale: 1.0

    visible: root.model.shown
    implicitWidth: root.model.shown ? 400 : 0
    implicitHeight: root.model.shown ? root.model.stripHeight + 8 : 0

    ListView {
        id: list
        objectName: "recommendedAppsList"
        x: 10
        y: 8
        width: Math.max(0, root.width - 20)
        height: root.model.stripHeight
        visible: root.model.shown
        orientation: ListView.Horizontal
        leftMargin: 4
        rightMargin: 4
        spacing: root.model.gap
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.model.count
        delegate: RecommendedAppTile {
            required property int index
            tile: root.model.tileAt(index)
            nameColor: root.nameColor
            textScale: root.textScale
        }
    }
}
