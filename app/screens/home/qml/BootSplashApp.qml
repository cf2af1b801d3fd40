import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The start-up splash shown while the boot sequence prepares the application: the diagonal
// background (three brand stops, or the build's splash colour alone), the two soft glows when
// there is no build colour, and the centred logo box, display name and endless progress bar.
Item {
    id: splash
    objectName: "bootSplash"

    // The background's stops (top-left to bottom-right), the foreground colour and the glows,
    // as the shell derives them from the build's splash colour.
    required property var gradientColors
    required property color foregroundColor
    required property bool showGlow
    // The logo's picture and whether there is one (the app icon unless told otherwise).
    property var logoImage: BrandAssets.icon
    property bool hasLogoImage: BrandAssets.hasIcon
    // The bar runs only while the splash is shown.
    readonly property bool running: visible

    function tint(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    LinearGradientBox {
        objectName: "splashBackground"
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(1, 1)
        stops: {
            const list = splash.gradientColors;
            const out = [];
            for (let i = 0; i < list.length; ++i)
                out.push({ position: list.length > 1 ? i / (list.length - 1) : 0, color: list[i] });
            return out;
        }
    }

    component Glow: RadialGradientBox {
        property color glowColor
        width: 260
        height: 260
        enabled: false  // no pointer input
        radius: 0.5
        stops: [{ position: 0, color: splash.tint(glowColor, 0.22) },
                { position: 1, color: splash.tint(glowColor, 0) }]
    }
    Glow {
        objectName: "glowCyan"
        visible: splash.showGlow
        glowColor: "#29C9F2"
        x: -60
        y: -80
    }
    Glow {
        objectName: "glowViolet"
        visible: splash.showGlow
        glowColor: "#7C5CFF"
        x: splash.width - width + 70
        y: splash.height - height + 90
    }

    Column {
        anchors.centerIn: parent

        Rectangle {
            objectName: "splashLogoBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112
            radius: 30
            color: splash.tint(splash.foregroundColor, 0.10)
            border.width: 1
            border.color: splash.tint(splash.foregroundColor, 0.14)

            AppLogo {
                objectName: "splashLogo"
                anchors.centerIn: parent
                size: 96
                radius: 22
                image: splash.logoImage
                hasImage: splash.hasLogoImage
                plainFallback: true
                fallbackColor: "white"
                fallbackGlyphSize: 56
            }
        }
        Item { width: 1; height: 18 }
        Text {
            objectName: "splashName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: BrandAssets.displayName
            color: splash.foregroundColor
            font.pixelSize: 22
            font.weight: Font.DemiBold
            lineHeight: 1.2
        }
        Item { width: 1; height: 28 }
        Rectangle {
            objectName: "splashProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 3
            radius: 2
            clip: true
            color: splash.tint(splash.foregroundColor, 0.18)
            Rectangle {
                id: bar
                width: 40
                height: parent.height
                radius: 2
                color: splash.foregroundColor
                // One sweep across the track, starting with the bar in the middle.
                x: 40
                SequentialAnimation on x {
                    running: splash.running
                    loops: Animation.Infinite
                    NumberAnimation { from: 40; to: 120; duration: 600 }
                    NumberAnimation { from: -40; to: 40; duration: 600 }
                }
            }
        }
    }
}
