import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// A skin's connect look inside the first-connect hint (when the page has one): `look` is built
// in a box of `boxSize` and bound to `flow` by the look's own properties (isStarted,
// isTransitioning, isDisabled, size; pressed() goes to the flow's press()).
Item {
    id: root
    objectName: "hintedConnect"

    property QtObject flow: null
    property QtObject hint: null
    property Component look: null
    property real boxSize: 200
    property real lookSize: boxSize
    property color bubbleColor: Theme.accentColor
    property color textColor: Theme.onAccentColor
    // The bubble is drawn (its room is kept either way).
    property bool showBubble: true
    // The look is a bar across the whole width (its own height) instead of a square box.
    property bool stretch: false

    implicitWidth: Math.max(boxSize, hinted.item ? hinted.item.implicitWidth : 0)
    implicitHeight: hinted.item ? hinted.item.implicitHeight : boxSize

    Component {
        id: box
        Item {
            width: root.stretch ? root.width : root.boxSize
            height: root.stretch ? lookLoader.height : root.boxSize
            // Measured as drawn, with or without the hint around it.
            implicitWidth: width
            implicitHeight: height
            Loader {
                id: lookLoader
                anchors.centerIn: parent
                width: root.stretch ? parent.width : undefined
                sourceComponent: root.flow ? root.look : null
                onLoaded: {
                    if (item.hasOwnProperty("size"))
                        item.size = Qt.binding(() => root.lookSize);
                    item.isStarted = Qt.binding(() => root.flow.isStarted);
                    item.isTransitioning = Qt.binding(() => root.flow.isTransitioning);
                    item.isDisabled = Qt.binding(() => root.flow.isDisabled);
                    item.pressed.connect(() => root.flow.press());
                }
            }
        }
    }
    Component {
        id: withHint
        FirstConnectHint {
            hint: root.hint
            bubbleColor: root.bubbleColor
            textColor: root.textColor
            show: root.showBubble
            Loader {
                sourceComponent: box
            }
        }
    }

    Loader {
        id: hinted
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: root.hint ? withHint : box
    }
}
