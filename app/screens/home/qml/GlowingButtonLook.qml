import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The glowing connect button's look: pulse rings while started, a glowing ring and a disc that
// change their decoration as the connection starts and stops, and the power key or a spinner.
// It shows no label; a tap is reported unless disabled.
Item {
    id: root

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false
    property real size: 180
    property color accent: Theme.accentColor
    property color accentSecondary: Theme.accentSecondaryColor
    property color inkOnAccent: Theme.onAccentColor
    property bool dark: Theme.drawsDark

    signal pressed()

    readonly property string label: ConnectLooks.label(isStarted, isTransitioning)
    // The power key's ink while stopped: the accent's ink, moved as far as it must to read as a
    // graphic (3:1 and a reserve) on the dark disc as drawn over the home's ground (its shadow,
    // then its first two stops); on a light accent ground the accent alone does not.
    readonly property color keyInk: {
        const ink = (Theme.revision, Styling.accentInk(root.accent, root.dark));
        if (!root.dark)
            return ink;
        const under = Qt.tint((Theme.revision, Theme.homeBackground(true)), Qt.rgba(0, 0, 0, 0.5));
        const first = Qt.tint(under, ConnectLooks.at(root.accent, 0.32));
        const second = Qt.tint(under, ConnectLooks.at(root.accentSecondary, 0.16));
        return Theme.readableOn(Theme.readableOn(ink, first, 3.4), second, 3.4);
    }
    readonly property bool pulsing: pulse.running

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    opacity: isDisabled ? 0.55 : 1
    Accessible.role: Accessible.Button
    Accessible.name: label

    // The rings widen by a few pixels a second and fade slowly: 12.5 steps a second (under half
    // a pixel each) look the same, and where a software rasteriser draws they are all it takes.
    MotionLoop {
        id: pulse
        period: 2600
        frameSpan: 80
        running: root.visible
                 && ConnectLooks.glowingPulses(root.isStarted, root.isTransitioning, root.isDisabled)
    }

    // The look in a layer of its own: the glass over the page does not picture the page again
    // at each step of its pulse.
    LoopLayer {
        anchors.fill: parent

        PulseRingsPainter {
            objectName: "glowingPulse"
            anchors.fill: parent
            visible: root.isStarted
            progress: pulse.value
            color: root.accent
            innerRadius: 0.43 * root.size
            outerRadius: 0.5 * root.size
        }

        Item {
            id: ring
            anchors.centerIn: parent
            width: 0.86 * root.size
            height: width

            ShadowBox {
                anchors.fill: parent
                radius: width / 2
                color: ConnectLooks.at(root.accent, root.isStarted ? 0.6 : 0.45)
                spread: 0.006 * root.size
                blur: (root.isStarted ? 0.22 : 0.11) * root.size
            }
            ShadowBox {
                anchors.fill: parent
                radius: width / 2
                color: ConnectLooks.at(root.accentSecondary, root.isStarted ? 0.45 : 0.28)
                spread: 0.004 * root.size
                blur: (root.isStarted ? 0.26 : 0.12) * root.size
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.color: root.isStarted ? root.accent : ConnectLooks.at(root.accent, 0.95)
                border.width: 0.028 * root.size * (root.isStarted ? 1 : 1.3)
                Behavior on border.width { NumberAnimation { duration: 350 } }
            }
        }

        // The two discs cross-fade as the connection starts and stops.
        Item {
            id: startedDisc
            anchors.centerIn: parent
            width: 0.66 * root.size
            height: width
            opacity: root.isStarted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 350 } }

            ShadowBox {
                anchors.fill: parent
                radius: width / 2
                color: ConnectLooks.at(root.accent, 0.5)
                blur: 0.11 * root.size
            }
            ShadowBox {
                anchors.fill: parent
                radius: width / 2
                color: ConnectLooks.at(root.accentSecondary, 0.42)
                spread: 0.01 * root.size
                blur: 0.17 * root.size
            }
            RadialGradientBox {
                anchors.fill: parent
                cornerRadius: width / 2
                center: Qt.point(0.4, 0.35)
                radius: 0.5
                stops: [
                    { "position": 0, "color": root.accent },
                    { "position": 1, "color": root.accentSecondary }
                ]
            }
        }
        Item {
            id: idleDisc
            anchors.centerIn: parent
            width: 0.66 * root.size
            height: width
            opacity: root.isStarted ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 350 } }

            ShadowBox {
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(0, 0, 0, root.dark ? 0.5 : 0.1)
                offsetY: 0.02 * root.size
                blur: 0.05 * root.size
            }
            RadialGradientBox {
                anchors.fill: parent
                cornerRadius: width / 2
                center: Qt.point(0.35, 0.3)
                radius: 1.05
                stops: root.dark
                       ? [{ "position": 0, "color": ConnectLooks.at(root.accent, 0.32) },
                          { "position": 0.5, "color": ConnectLooks.at(root.accentSecondary, 0.16) },
                          { "position": 1, "color": ConnectLooks.at(root.accent, 0.03) }]
                       : [{ "position": 0, "color": ConnectLooks.mix("white", root.accent, 0.26) },
                          { "position": 0.5, "color": ConnectLooks.mix("white", root.accentSecondary, 0.12) },
                          { "position": 1, "color": "white" }]
            }
        }

        ConnectSpinner {
            objectName: "glowingSpinner"
            anchors.centerIn: parent
            width: 0.9 * 0.26 * root.size
            height: width
            stroke: 3
            color: root.isStarted ? root.inkOnAccent : root.accent
            opacity: root.isDisabled ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
        }
        KitIcon {
            objectName: "glowingIcon"
            anchors.centerIn: parent
            icon: "power_settings_new"
            size: 0.26 * root.size
            color: root.isStarted ? root.inkOnAccent : root.keyInk
            opacity: root.isDisabled ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
        }

        MouseArea {
            objectName: "glowingPress"
            anchors.fill: parent
            enabled: !root.isDisabled
            onClicked: if (!root.isDisabled) root.pressed()
        }
    }
}
