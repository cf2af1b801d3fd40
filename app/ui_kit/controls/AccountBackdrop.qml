import QtQuick
import Vusk.UiKit

// The background of the signed-out account pages, with the page's content (its children) in
// front. Under a skin: the backdrop the skin's sign-in page lies on (its page colour, with the
// shield or the orb gradient where its layout has one; the aurora glow is left out, the form's
// messages lying on the backdrop itself here), so that the pages the sign-in page opens look
// like it. Otherwise a vertical gradient from the background
// to the page background with two glows reaching past the edges, the accent near the top and
// the secondary accent near the bottom, half as strong in light mode.
Item {
    id: backdrop
    objectName: "accountBackdrop"

    default property alias content: front.data
    readonly property bool plain: (Theme.revision, Theme.skinActive)
    readonly property real intensity: (Theme.revision, Theme.dark) ? 1 : 0.5

    clip: true

    // The skin's sign-in look: its layout and colours.
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))

    Rectangle {
        objectName: "backdropFill"
        anchors.fill: parent
        visible: backdrop.plain
        color: backdrop.look.pageColor ?? (Theme.revision, Theme.backgroundColor)

        GradientBackdrop {
            objectName: "backdropShield"
            anchors.fill: parent
            visible: backdrop.look.layout === "shield"
            background: backdrop.look.pageColor
            backgroundAlt: backdrop.look.pageColor
            accent: backdrop.look.accent
        }
        Rectangle {
            objectName: "backdropOrb"
            anchors.fill: parent
            visible: backdrop.look.layout === "orb"
            gradient: Gradient {
                GradientStop { position: 0; color: (backdrop.look.bodyGradient ?? [])[0] ?? "transparent" }
                GradientStop { position: 1; color: (backdrop.look.bodyGradient ?? [])[1] ?? "transparent" }
            }
        }
    }

    Rectangle {
        objectName: "backdropGradient"
        anchors.fill: parent
        visible: !backdrop.plain
        gradient: Gradient {
            GradientStop { position: 0; color: (Theme.revision, Theme.backgroundColor) }
            GradientStop { position: 1; color: (Theme.revision, Theme.pageBackgroundColor) }
        }

        GlowCircle {
            objectName: "backdropGlowTop"
            x: parent.width - width + 120
            y: -160
            diameter: 420
            colour: (Theme.revision, Theme.accentColor)
            strength: 0.22 * backdrop.intensity
        }
        GlowCircle {
            objectName: "backdropGlowBottom"
            x: -140
            y: parent.height - height + 180
            diameter: 460
            colour: (Theme.revision, Theme.accentSecondaryColor)
            strength: 0.2 * backdrop.intensity
        }
    }

    Item {
        id: front
        anchors.fill: parent
    }
}
