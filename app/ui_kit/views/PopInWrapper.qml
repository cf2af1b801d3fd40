import QtQuick

// Pops its child in once: it fades in and grows from 0.7 to its full size.
Item {
    id: root

    default property alias content: holder.data
    property int duration: 260
    // Restarts the pop-in (a new child, the same wrapper).
    function replay() {
        popIn.restart();
    }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "popInHolder"
        anchors.fill: parent
        opacity: 0
        scale: 0.7
        transformOrigin: Item.Center
    }

    ParallelAnimation {
        id: popIn
        running: true
        NumberAnimation {
            target: holder
            property: "opacity"
            from: 0
            to: 1
            duration: root.duration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: holder
            property: "scale"
            from: 0.7
            to: 1
            duration: root.duration
            easing.type: Easing.OutBack
        }
    }
}
