import QtQuick
import Vusk.UiKit

// The section frame of the icon-font style: a plain rectangle in the plain surface of the
// screen's brightness, without rounding or margin, the content on a transparent surface.
Rectangle {
    id: root

    property bool dark: Theme.drawsDark
    default property alias content: body.data
    readonly property var frame: {
        Theme.revision;
        return Theme.sectionFrame("iconFont", root.dark);
    }

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height
    color: root.frame.fill
    clip: true

    Item {
        id: body
        anchors.fill: parent
    }
}
