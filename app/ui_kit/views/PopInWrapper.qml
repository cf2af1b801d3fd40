import QtQuick
import Vusk.UiKit

// Pops its child in once: the wrapper owns the animation and shows the child inside the kit's
// entrance transition, so the child fades in and grows from 0.7 to its full size.
Item {
    id: root

    default property alias content: entrance.content
    property int duration: 260
    // The animation's value, 0 to 1.
    property real value: 0
    // Restarts the pop-in (a new child, the same wrapper).
    function replay() {
        popIn.restart();
    }

    implicitWidth: entrance.implicitWidth
    implicitHeight: entrance.implicitHeight

    EntranceTransition {
        id: entrance
        objectName: "popInEntrance"
        anchors.fill: parent
        animationValue: root.value
    }

    NumberAnimation {
        id: popIn
        target: root
        property: "value"
        from: 0
        to: 1
        duration: root.duration
        running: true
    }
}
