import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A modal panel that slides in from the right edge: full height, as wide as its content allows
// up to `maxWidth`, its left edge at (window width - panel width * p) with p the open
// animation through a decelerating cubic.
ModalSheet {
    id: side

    property Component content
    property color surfaceColor: (Theme.revision, Theme.cardColor)
    property bool barrier: true
    property real maxWidth: Controls.sideSheetMaxWidth
    property real progress: 0
    property string label

    parent: Overlay.overlay
    dim: barrier
    padding: 0
    height: parent ? parent.height : 0
    width: Math.min(maxWidth, holder.item ? Math.max(holder.item.implicitWidth, 1) : maxWidth)
    x: parent ? Controls.sideSheetLeft(parent.width, width, progress) : 0
    y: 0

    enter: Transition {
        NumberAnimation { property: "progress"; from: 0; to: 1; duration: Controls.subPageTransitionMs }
    }
    exit: Transition {
        NumberAnimation { property: "progress"; from: 1; to: 0; duration: Controls.subPageTransitionMs }
    }
    Overlay.modal: Rectangle {
        color: side.barrier ? "#8A000000" : "transparent"
    }
    background: Rectangle {
        color: side.surfaceColor
        radius: (Theme.revision, Theme.remapRadius(0))
    }
    contentItem: FocusScope {
        objectName: "SideSheet child"
        clip: true
        Accessible.name: side.label
        Loader {
            id: holder
            anchors.fill: parent
            sourceComponent: side.content
        }
    }
}
