import QtQuick

// The floating-button slot: on a change of button a 300 ms scale-and-fade anchored at the
// bottom-right corner; no button is an empty box.
Item {
    id: switcher

    property Component child
    property int duration: 300

    implicitWidth: holder.item ? holder.implicitWidth : 0
    implicitHeight: holder.item ? holder.implicitHeight : 0

    onChildChanged: swap.restart()
    SequentialAnimation {
        id: swap
        NumberAnimation { target: holder; property: "progress"; to: 0; duration: switcher.duration / 2; easing.type: Easing.InOutCubic }
        ScriptAction { script: holder.sourceComponent = switcher.child }
        NumberAnimation { target: holder; property: "progress"; to: 1; duration: switcher.duration / 2; easing.type: Easing.InOutCubic }
    }
    Loader {
        id: holder
        objectName: "floatingButtonHolder"
        property real progress: 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: switcher.child
        opacity: progress
        scale: progress
        transformOrigin: Item.BottomRight
    }
}
