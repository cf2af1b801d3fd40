import QtQuick
import Vusk.UiKit

// The tappable rounded card of the settings, tools, editor and node pages. The fill is the same
// in every interaction state; a plain card draws a 1 px border inside its shape that lightens
// while it is hovered, focused or pressed. Taps are ignored unless `tappable` is set.
Rectangle {
    id: card

    property string type: "plain"
    property bool selected: false
    property bool tappable: false
    property bool dark: Theme.drawsDark
    default property alias content: holder.data
    signal tapped()

    readonly property bool interacting: area.containsMouse || area.pressed || card.activeFocus
    readonly property var look: (Theme.revision, Controls.cardLook(type, selected, interacting, dark))

    radius: 12
    color: look.fill
    antialiasing: true
    clip: true
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: tappable
    Keys.onSpacePressed: if (tappable) card.tapped()

    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: card.tappable
        hoverEnabled: card.tappable
        onClicked: card.tapped()
    }
    // Drawn above the content, inside the shape.
    Rectangle {
        objectName: "commonCardBorder"
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        visible: card.look.border !== undefined
        border.width: 1
        border.color: card.look.border !== undefined ? card.look.border : "transparent"
    }
}
