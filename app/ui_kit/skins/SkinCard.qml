import QtQuick
import Vusk.UiKit

// The section frame of the system icon style: kept 16 px off the page edges, filled with the
// ios surface of the screen's brightness and rounded with its large radius. The content lies
// on a transparent surface, so touch feedback shows inside the frame.
Item {
    id: root

    property bool dark: Theme.drawsDark
    default property alias content: body.data
    readonly property var frame: {
        Theme.revision;
        return Theme.sectionFrame("system", root.dark);
    }

    implicitWidth: body.childrenRect.width + 2 * root.frame.inset
    implicitHeight: body.childrenRect.height

    Rectangle {
        id: fill
        anchors.fill: parent
        anchors.leftMargin: root.frame.inset
        anchors.rightMargin: root.frame.inset
        color: root.frame.fill
        radius: root.frame.radius
        antialiasing: true
        clip: true

        Item {
            id: body
            anchors.fill: parent
        }
    }
}
