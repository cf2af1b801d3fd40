import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The "Remove TUN component" row, shown only while the helper service answers. While the
// removal runs a small progress ring takes the trailing place and taps are ignored.
SettingsRow {
    id: tile
    objectName: "tunRemovalTile"

    // TunRemovalTile
    required property QtObject model

    visible: tile.model.shown
    height: tile.model.shown ? implicitHeight : 0
    kind: tile.model.kind
    title: tile.model.title
    subtitle: tile.model.subtitle
    trailing: tile.model.busy ? busyRing : null
    onTapped: {
        if (!tile.model.busy)
            tile.model.tap()
    }

    Component {
        id: busyRing
        KitBusyIndicator {
            objectName: "tunRemovalBusy"
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
            running: true
            // The ring in the page's accent, readable on light and dark rows alike.
            color: (Theme.revision, Theme.accentColor)
        }
    }
}
