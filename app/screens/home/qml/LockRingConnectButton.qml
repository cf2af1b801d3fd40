import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The connect button as a lock in a ring: a glow that breathes while started, a ring in the
// accent colour (connected) or the surface (not), and a face with the lock and the label, or a
// spinner while disabled. A pure view: it shows the view state it is given and reports a press.
Item {
    id: root

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false
    property real size: 180
    // The shell's palette.
    property color background: Theme.backgroundColor
    property color surface: Theme.cardColor
    property color surfaceVariant: Theme.surfaceVariantColor
    property color accent: Theme.accentColor
    property color textPrimary: Theme.textPrimaryColor
    property bool dark: Theme.drawsDark

    signal pressed()

    readonly property string label: ConnectLooks.label(isStarted, isTransitioning)
    readonly property bool breathing: breath.running
    readonly property var colours: ConnectLooks.lockRing(isStarted, dark, {
        "background": background, "surface": surface, "surfaceVariant": surfaceVariant,
        "accent": accent, "textPrimary": textPrimary })
    readonly property real faceSize: 0.71 * size

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: label

    // The glow breathes slowly enough to step 12.5 times a second (it only fades): on a renderer
    // that rasterises in software every step draws the whole window again (on a graphics
    // processor it steps at every frame).
    MotionLoop {
        id: breath
        period: 2600
        frameSpan: 80
        forthAndBack: true
        running: root.visible
                 && ConnectLooks.lockRingBreathes(root.isStarted, root.isTransitioning, root.isDisabled)
    }

    // The look in a layer of its own: the glass over the page does not picture the page again
    // at each step of its breath.
    LoopLayer {
        anchors.fill: parent

        // Painted once at its brightest; the breath moves only its opacity.
        RadialGradientBox {
            objectName: "lockRingGlow"
            anchors.fill: parent
            visible: root.isStarted
            cornerRadius: width / 2
            opacity: (0.3 + 0.14 * breath.value) / 0.44
            stops: [
                { "position": 0.7, "color": ConnectLooks.at(root.accent, 0.44) },
                { "position": 1.0, "color": ConnectLooks.at(root.accent, 0) }
            ]
        }

        ShadowBox {
            anchors.fill: ring
            radius: width / 2
            color: root.colours.ringShadow
            offsetY: 0.04 * root.size
            blur: 0.1 * root.size
        }

        LinearGradientBox {
            id: ring
            objectName: "lockRingRing"
            anchors.centerIn: parent
            width: 0.88 * root.size
            height: width
            cornerRadius: width / 2
            start: Qt.point(0, 0)
            end: Qt.point(1, 1)
            stops: [
                { "position": 0, "color": root.colours.ringStart },
                { "position": 1, "color": root.colours.ringEnd }
            ]
        }

        RadialGradientBox {
            id: face
            objectName: "lockRingFace"
            anchors.centerIn: parent
            width: root.faceSize
            height: width
            cornerRadius: width / 2
            stops: [
                { "position": 0, "color": root.colours.faceStart },
                { "position": 1, "color": root.colours.faceEnd }
            ]

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: root.colours.faceBorder
            }

            Column {
                anchors.centerIn: parent
                visible: !root.isDisabled
                spacing: 0.05 * root.faceSize

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: root.isStarted ? "lock" : "lock_open_outlined"
                    size: 0.24 * root.faceSize
                    color: root.colours.content
                }
                // As wide as the face allows just under its middle, fitted to that width but not
                // below the smallest readable size: a face too small for the label shows the lock
                // alone (the button keeps the label as its name).
                Text {
                    objectName: "lockRingLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: contentWidth <= width + 0.5
                    width: 0.88 * root.faceSize
                    text: root.label
                    color: root.colours.content
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Math.min(Math.max(0.12 * root.faceSize, 12), 20)
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: HomeShells.smallestText
                }
            }

            ConnectSpinner {
                objectName: "lockRingSpinner"
                anchors.centerIn: parent
                visible: root.isDisabled
                width: 0.26 * root.faceSize
                height: width
                stroke: 3
                color: root.accent
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: root.colours.content
                opacity: press.pressed ? 0.12 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }

            MouseArea {
                id: press
                objectName: "lockRingPress"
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
