import QtQuick
import Vusk.UiKit

// Glass shapes over a striped backdrop: a capsule and a card side by side (level 0), a frosted
// panel over both (level 1), a small sharp lens and a shape reaching past the host's edge. Each
// casts a shadow below it with its outline cut out.
Rectangle {
    id: scene

    property bool dark: false
    property string quality: "ultra"

    color: dark ? "#101418" : "#f4f1ea"

    GlassGroupHost {
        id: host
        objectName: "glassHost"
        anchors.fill: parent
        quality: scene.quality

        // The backdrop: diagonal bands of colour and a row of discs, so the blur shows.
        Item {
            anchors.fill: parent
            clip: true
            Repeater {
                model: 40
                Rectangle {
                    required property int index
                    x: index * 48 - 400
                    y: -200
                    width: 20
                    height: scene.height + 400
                    rotation: 24
                    transformOrigin: Item.Top
                    color: ["#2563eb", "#f97316", "#10b981", "#e11d48"][index % 4]
                    opacity: scene.dark ? 0.85 : 1
                }
            }
            Repeater {
                model: 12
                Rectangle {
                    required property int index
                    x: 30 + index * 78
                    y: scene.height * 0.62
                    width: 44
                    height: 44
                    radius: 22
                    color: index % 2 ? "#111827" : "#fde047"
                }
            }
        }

        GlassShapeItem {
            objectName: "glassCapsule"
            x: 32; y: 40
            width: Math.min(260, scene.width * 0.42); height: 64
            radius: height / 2
            blur: 6; tint: Qt.rgba(1, 1, 1, 0.14); saturation: 1.6; brightness: 1.05
            rimOpacity: 0.5; rimWidth: 1.3; edgeShade: 0.4; thickness: 30; edgeWidth: 14
            lightPosition: Qt.point(width / 2, height / 2); lightRadius: height; lightIntensity: 0.12
            shadows: [{ color: Qt.rgba(0, 0, 0, 0.22), dy: 8, blur: 18 },
                      { color: Qt.rgba(0, 0, 0, 0.12), dy: 2, blur: 4 }]
        }

        GlassShapeItem {
            objectName: "glassCard"
            x: scene.width - width - 32; y: 40
            width: Math.min(260, scene.width * 0.42); height: 120
            radius: 24
            blur: 12; tint: scene.dark ? Qt.rgba(0, 0, 0, 0.25) : Qt.rgba(1, 1, 1, 0.2)
            saturation: 1.4; rimOpacity: 0.4; rimWidth: 1.3; edgeShade: 0.5; thickness: 40
            edgeWidth: 18
            shadows: [{ color: Qt.rgba(0, 0, 0, 0.25), dy: 10, blur: 24 }]
        }

        GlassShapeItem {
            objectName: "glassFrosted"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 90
            width: scene.width * 0.56; height: scene.height * 0.3
            radius: 28
            blur: 4; frostMix: 0.72; frostBlur: 15.6; displacement: 6
            tint: scene.dark ? Qt.rgba(0.1, 0.12, 0.16, 0.35) : Qt.rgba(1, 1, 1, 0.18)
            saturation: 1.2; rimOpacity: 0.35; rimWidth: 1.3; edgeShade: 0.3; thickness: 60
            edgeWidth: 20; sheen: 0.2
            shadows: [{ color: Qt.rgba(0, 0, 0, 0.3), dy: 14, blur: 30 }]
        }

        GlassShapeItem {
            objectName: "glassLens"
            x: 40; y: scene.height * 0.6
            width: 120; height: 120
            radius: 60
            blur: 0; tint: "transparent"; rimOpacity: 0.6; rimWidth: 1.5; edgeShade: 0.6
            thickness: 80; edgeWidth: 40; displacement: 10
            shadows: [{ color: Qt.rgba(0, 0, 0, 0.2), dy: 6, blur: 12 }]
        }

        GlassShapeItem {
            objectName: "glassPastTheEdge"
            x: scene.width - 100; y: scene.height - 90
            width: 180; height: 60
            radius: 30
            blur: 8; tint: Qt.rgba(1, 1, 1, 0.16); rimOpacity: 0.4; rimWidth: 1.3
        }
    }
}
