import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The scroll bar of the kit's scroll frames: 8 thick with rounded thumb corners, shown while
// there is something to scroll. The log list's variant keeps the bar shown and lets it be
// dragged on its track.
ScrollBar {
    id: bar

    property bool logVariant: false

    policy: logVariant ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    // The thumb is drawn at full strength, so a view that holds all of its content shows none
    // (a thumb the track's whole length would read as a page that scrolls).
    visible: logVariant || size < 1
    interactive: true
    minimumSize: logVariant ? 0.05 : 0
    implicitWidth: 8
    contentItem: Rectangle {
        implicitWidth: 8
        implicitHeight: 8
        radius: (Theme.revision, Theme.remapRadius(8))
        color: Controls.alpha(Theme.textSecondaryColor, bar.pressed ? 204 : 128)
    }
}
