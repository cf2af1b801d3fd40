import QtQuick

// Shows `child`; on a change the new one fades in over 300 ms while the old one fades out,
// both against the leading edge and centred vertically.
Item {
    id: switcher

    property Component child
    property int duration: 300

    implicitWidth: Math.max(a.implicitWidth, b.implicitWidth)
    implicitHeight: Math.max(a.implicitHeight, b.implicitHeight)

    property bool showingA: true
    onChildChanged: {
        if (showingA) b.sourceComponent = child
        else a.sourceComponent = child
        showingA = !showingA
    }
    Loader {
        id: a
        objectName: "fadeFirst"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: switcher.child
        opacity: switcher.showingA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: switcher.duration } }
    }
    Loader {
        id: b
        objectName: "fadeSecond"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        opacity: switcher.showingA ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: switcher.duration } }
    }
}
