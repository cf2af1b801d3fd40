import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The shield layout's connect button: a shield-shaped core with ripples spreading from it while
// connected, still rings while not, and a highlight running round its outline while a change
// is in flight. The label is only its accessibility name. A pure view of the state.
Item {
    id: root

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false
    property real size: 200
    property color accent: Theme.accentColor

    signal pressed()

    readonly property string label: ConnectLooks.label(isStarted, isTransitioning)
    readonly property bool busy: ConnectLooks.orbBusy(isStarted, isTransitioning, isDisabled)
    readonly property bool settled: isStarted && !busy
    readonly property var colours: ConnectLooks.orb(isStarted, accent)
    readonly property color tint: colours.tint
    readonly property real a: 0.46 * size
    readonly property real coreWidth: 0.84 * a
    readonly property real coreHeight: a
    readonly property real u: loops.breathing
    readonly property bool rippling: loops.breathingRuns
    readonly property bool sweeping: loops.activityRuns
    // A ripple's painted size (times the core's) and its margin for the outline.
    readonly property real rippleBase: 1 + 1.1 / 3
    readonly property real ripplePad: 2

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    // The loops run only while the orb is on screen (not on a page hidden under another). The
    // ripples step 12.5 times a second where a software rasteriser draws, as the first-connect
    // bubble bobs (at every frame on a graphics processor): there every frame draws the whole
    // window again, whatever changed (on llvmpipe a frame of
    // the page costs about five of a window with one small item), and a ripple's edge moves
    // about two pixels in 80 ms, fading as it goes (the textures are filtered, so a step lands
    // between pixels).
    OrbLoops {
        id: loops
        breathingSpan: 80
        on: root.isStarted && root.visible
        switching: root.isTransitioning && root.visible
        busy: root.isDisabled && root.visible
    }

    // The orb in a layer of its own: the glass over the page does not picture the page again
    // at each step of its loops.
    LoopLayer {
        anchors.fill: parent

        // Ripples while started, still rings while not. Each ripple is painted once, at the size
        // it has a third of the way out, and spreads by its scale: a step of the loop moves and
        // fades a texture and paints nothing. The scale widens the outline with the ripple, so
        // the ripple fades by as much more as it widens: the line keeps the weight of a constant
        // 1.6 px one (the faint body fades by as much, a difference under 1 % of its colour).
        Repeater {
            model: root.isStarted ? 3 : 0
            delegate: ShieldPainter {
                required property int index
                readonly property real m: (root.u + index / 3) % 1
                readonly property real grown: 1 + 1.1 * m
                objectName: "orbRipple"
                anchors.centerIn: parent
                width: root.coreWidth * root.rippleBase + 2 * root.ripplePad
                height: root.coreHeight * root.rippleBase + 2 * root.ripplePad
                scale: grown / root.rippleBase
                opacity: (1 - m) * (1 - m) / grown
                shapeInset: root.ripplePad
                borderColor: ConnectLooks.at(root.tint, 0.55)
                borderWidth: 1.6 * root.rippleBase
                fillStops: [
                    { "position": 0, "color": ConnectLooks.at(root.tint, 0.07) },
                    { "position": 1, "color": ConnectLooks.at(root.tint, 0.07) }
                ]
            }
        }
        RadialGradientBox {
            objectName: "orbHalo"
            anchors.centerIn: parent
            visible: root.isStarted
            width: 1.9 * root.coreWidth
            height: width
            cornerRadius: width / 2
            opacity: ((0.5 - 0.5 * Math.cos(2 * Math.PI * root.u)) * 0.12 + 0.28) / 0.4
            stops: [
                { "position": 0, "color": ConnectLooks.at(root.colours.light, 0.4) },
                { "position": 1, "color": ConnectLooks.at(root.colours.light, 0) }
            ]
        }
        Repeater {
            model: root.isStarted ? 0 : 4
            delegate: ShieldPainter {
                required property int index
                anchors.centerIn: parent
                width: root.coreWidth * (1.24 + 0.22 * index) + 2
                height: root.coreHeight * (1.24 + 0.22 * index) + 2
                shapeInset: 1
                borderColor: ConnectLooks.at(root.tint,
                                             0.14 * Math.min(Math.max(1 - index / 4.2, 0), 1))
                borderWidth: 1.1
            }
        }

        ShieldPainter {
            id: core
            objectName: "orbCore"
            readonly property real inset: 0.3 * root.a
            anchors.centerIn: parent
            width: root.coreWidth + 2 * inset
            height: root.coreHeight + 2 * inset
            shapeInset: inset
            borderColor: root.busy ? ConnectLooks.at(root.tint, 0.3)
                                   : root.settled ? Qt.rgba(1, 1, 1, 0.55)
                                                  : ConnectLooks.at(root.tint, 0.6)
            borderWidth: root.settled ? 1.4 : 1.6
            fillStops: root.settled
                       ? [{ "position": 0, "color": root.colours.light },
                          { "position": 1, "color": root.colours.deep }]
                       : [{ "position": 0, "color": ConnectLooks.at(root.tint, root.isStarted ? 0.22 : 0.12) },
                          { "position": 1, "color": ConnectLooks.at(root.tint, root.isStarted ? 0.06 : 0.03) }]
            shadowColor: root.settled ? ConnectLooks.at(root.colours.light, 0.6) : "transparent"
            highlight: root.settled
            spin: root.busy ? loops.activity : -1

            Item {
                id: face
                x: core.inset
                y: core.inset
                width: root.coreWidth
                height: root.coreHeight

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: root.tint
                    opacity: press.pressed ? 0.18 : press.containsMouse ? 0.08 : 0
                }

                ConnectSpinner {
                    objectName: "orbSpinner"
                    anchors.centerIn: parent
                    visible: root.busy
                    width: 0.22 * root.a
                    height: width
                    stroke: 2.2
                    color: root.tint
                }

                KitIcon {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 0
                    anchors.verticalCenterOffset: 2
                    visible: !root.busy && root.isStarted
                    icon: "verified_user"
                    size: 0.36 * root.a
                    color: ConnectLooks.at(root.colours.deep, 0.5)
                }
                KitIcon {
                    objectName: "orbIcon"
                    anchors.centerIn: parent
                    visible: !root.busy
                    icon: root.isStarted ? "verified_user" : "power_settings_new"
                    size: 0.36 * root.a
                    color: Qt.rgba(1, 1, 1, root.isStarted ? 1 : 0.92)
                }

                MouseArea {
                    id: press
                    objectName: "orbPress"
                    anchors.fill: parent
                    enabled: !root.isDisabled
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: root.label
                    onClicked: if (!root.isDisabled) root.pressed()
                }
            }
        }
    }
}
