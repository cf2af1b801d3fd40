import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The connect button as a power key on a gradient core: the brand colours, turning teal and
// breathing once connected and settled; a spinner while disabled. A pure view of the state.
Item {
    id: root

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false
    property real size: 180
    property bool dark: Theme.drawsDark

    signal pressed()

    readonly property string label: ConnectLooks.label(isStarted, isTransitioning)
    readonly property var colours: {
        Theme.revision;
        return ConnectLooks.gradientPower(isStarted, isTransitioning, dark);
    }
    readonly property bool teal: colours.teal
    readonly property bool breathing: breath.running
    readonly property real g: breath.value
    readonly property real coreSize: 0.62 * size

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: label

    // The glow breathes slowly enough to step 12.5 times a second (its edge moves under a pixel
    // a step): where a software rasteriser draws, every step draws the whole window again (on a
    // graphics processor it steps at every frame).
    MotionLoop {
        id: breath
        period: 2400
        frameSpan: 80
        forthAndBack: true
        running: root.visible && ConnectLooks.gradientPowerBreathes(root.isStarted,
                                                                    root.isTransitioning,
                                                                    root.isDisabled)
    }

    // The look in a layer of its own: the glass over the page does not picture the page again
    // at each step of its breath.
    LoopLayer {
        anchors.fill: parent

        // Painted once at its largest and brightest; the breath moves only its scale and opacity.
        RadialGradientBox {
            objectName: "gradientPowerGlow"
            anchors.centerIn: parent
            width: 1.02 * root.size
            height: width
            cornerRadius: width / 2
            scale: (0.98 + 0.04 * root.g) / 1.02
            opacity: (root.teal ? 0.3 + 0.12 * root.g : 0.16) / 0.42
            stops: [
                { "position": 0.55, "color": ConnectLooks.at(root.colours.c1, 0.42) },
                { "position": 1.0, "color": ConnectLooks.at(root.colours.c1, 0) }
            ]
        }

        Rectangle {
            anchors.centerIn: parent
            width: 0.78 * root.size
            height: width
            radius: width / 2
            color: root.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.7)
            border.width: 1.4
            border.color: ConnectLooks.at(root.colours.c1, 0.45)
        }

        ShadowBox {
            anchors.fill: core
            radius: width / 2
            color: ConnectLooks.at(root.colours.c2, 0.4)
            offsetY: 0.02 * root.size
            blur: 0.1 * root.size
        }

        LinearGradientBox {
            id: core
            objectName: "gradientPowerCore"
            anchors.centerIn: parent
            width: root.coreSize
            height: width
            cornerRadius: width / 2
            start: Qt.point(0, 0)
            end: Qt.point(1, 1)
            stops: [
                { "position": 0, "color": root.colours.c1 },
                { "position": 1, "color": root.colours.c2 }
            ]

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: root.colours.coreBorder.a > 0 ? 1.5 : 0
                border.color: root.colours.coreBorder
            }

            Column {
                anchors.centerIn: parent
                visible: !root.isDisabled
                spacing: 0.03 * root.coreSize

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "power_settings_new"
                    size: 0.34 * root.coreSize
                    color: root.colours.content
                }
                // Fitted to the core's width, but not below the smallest readable size: a core
                // too small for the label shows the icon alone (the button keeps the label as
                // its name).
                Text {
                    objectName: "gradientPowerLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: contentWidth <= width + 0.5
                    width: 0.8 * root.coreSize
                    text: root.label
                    color: root.colours.content
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Math.min(Math.max(0.13 * root.coreSize, 12), 22)
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: HomeShells.smallestText
                }
            }

            ConnectSpinner {
                objectName: "gradientPowerSpinner"
                anchors.centerIn: parent
                visible: root.isDisabled
                width: 0.28 * root.coreSize
                height: width
                stroke: 3
                color: root.colours.content
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: root.colours.content
                opacity: press.pressed ? 0.14 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }

            MouseArea {
                id: press
                objectName: "gradientPowerPress"
                anchors.fill: parent
                enabled: !root.isDisabled
                // Only the round face takes a press.
                onPressed: (mouse) => {
                    const r = width / 2;
                    mouse.accepted = (mouse.x - r) * (mouse.x - r) + (mouse.y - r) * (mouse.y - r) <= r * r;
                }
                onClicked: if (!root.isDisabled) root.pressed()
            }
        }
    }
}
