import QtQuick
import Vusk.UiKit

// The aurora sign-in layout: the palette's background under the aurora backdrop, a round logo
// ringed in the accent with its glow, the centred title and subtitle, and the form on a surface
// card with the gradient button in the accent.
Item {
    id: page
    objectName: "signInAurora"

    required property QtObject parts
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))
    readonly property string systemStyle: look.statusBar

    function tint(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    AuroraBackdrop {
        anchors.fill: parent
        background: page.look.pageColor
        accent: page.look.accent
        dark: page.look.darkPage
    }

    SignInScrollBody {
        anchors.fill: parent
        anchors.topMargin: 56

        Item { width: 1; height: 40 }
        Item {
            objectName: "signInLogo"
            width: parent.width
            height: 96
            ShadowBox {
                anchors.fill: ring
                radius: ring.radius
                color: page.tint(page.look.accent, 0.25)
                blur: 28
            }
            Rectangle {
                id: ring
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96
                radius: 48
                color: page.look.surface
                border.width: 1.6
                border.color: page.tint(page.look.accent, 0.55)
                RoundLogo {
                    anchors.centerIn: parent
                    diameter: 84
                }
            }
        }
        Item { width: 1; height: 22 }
        SignInHeading {
            width: parent.width
            parts: page.parts
            titleColor: page.look.textPrimary
            subtitleColor: page.look.textSecondary
        }
        Item { width: 1; height: 28 }
        Rectangle {
            objectName: "signInCard"
            width: parent.width
            height: form.implicitHeight + 20 + 16
            radius: 24
            color: page.look.surface
            border.width: 1
            border.color: page.look.border
            SignInFormColumn {
                id: form
                x: 18
                y: 20
                width: parent.width - 36
                parts: page.parts
                primaryButton: Component {
                    SignInGradientButton {
                        spec: page.parts.buttonSpec
                        gradientColours: page.look.buttonColours
                        labelColour: page.look.buttonText
                    }
                }
            }
        }
        Item { width: 1; height: 24 }
    }

    SignInAppBar {
        parts: page.parts
        supportTint: page.look.supportTint
        systemStyle: page.look.statusBar
    }
}
