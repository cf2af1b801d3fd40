import QtQuick
import Vusk.UiKit

// One toast: a raised card (at most 420 wide) with the kind's icon and the text, centred at the
// top of its slot. It slides in from 35 % of its height above its place while fading in, and
// out the same way when a newer toast or none takes its place; a tap hides it only while it is
// still the current toast.
Item {
    id: card

    required property QtObject host
    required property int serial
    required property string text
    required property string iconName
    required property var iconGlyph
    required property color iconColor

    // The widest the card may be: 420, or the slot's width when that is less.
    readonly property real maxWidth: Math.min(420, parent ? parent.width : 420)
    readonly property color surfaceColor: Theme.cardColor
    readonly property color inkColor: Theme.textPrimaryColor
    property real shift: -0.35
    property bool leaving: false

    objectName: "toastCard"
    x: Math.round((parent ? parent.width : width) / 2 - width / 2)
    width: Math.min(maxWidth, row.implicitWidth + 30)
    height: row.implicitHeight + 22
    opacity: 0
    transform: Translate { y: card.shift * card.height }

    function leave() {
        leaving = true;
        enter.stop();
        exit.start();
    }

    ShadowBox {
        anchors.fill: surface
        color: Qt.rgba(0, 0, 0, 0.35)
        offsetY: 3
        blur: 12
        radius: 14
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 14
        antialiasing: true
        color: card.surfaceColor
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        KitIcon {
            objectName: "toastIcon"
            anchors.verticalCenter: parent.verticalCenter
            icon: card.iconName
            resolvedGlyph: card.iconGlyph
            size: 20
            color: card.iconColor.a > 0 ? card.iconColor
                                        : Qt.rgba(card.inkColor.r, card.inkColor.g,
                                                  card.inkColor.b, 0.85)
        }
        Text {
            id: label
            objectName: "toastText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, card.maxWidth - 30 - 30))
            text: card.text
            color: card.inkColor
            font.pixelSize: 14
            lineHeight: 1.35
            wrapMode: Text.Wrap
            maximumLineCount: 5
            elide: Text.ElideRight
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (!card.leaving) card.host.cardTapped(card.serial);
        }
    }

    ParallelAnimation {
        id: enter
        running: true
        NumberAnimation {
            target: card; property: "opacity"; to: 1; duration: 220
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
        }
        NumberAnimation {
            target: card; property: "shift"; to: 0; duration: 220
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
        }
    }
    SequentialAnimation {
        id: exit
        ParallelAnimation {
            NumberAnimation {
                target: card; property: "opacity"; to: 0; duration: 160
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.55, 0.055, 0.675, 0.19, 1, 1]
            }
            NumberAnimation {
                target: card; property: "shift"; to: -0.35; duration: 160
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.55, 0.055, 0.675, 0.19, 1, 1]
            }
        }
        ScriptAction { script: card.destroy() }
    }
}
