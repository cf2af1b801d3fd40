import QtQuick
import Vusk.UiKit

// The shield sign-in layout, dark whatever the theme: the palette's background under the
// gradient backdrop, the accent shield emblem with a round logo on it, the centred title and
// subtitle, and the form on the glass badge card with the gradient button in the accent.
Item {
    id: page
    objectName: "signInShield"

    required property QtObject parts
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))
    readonly property string systemStyle: look.statusBar

    GradientBackdrop {
        objectName: "signInBackdrop"
        anchors.fill: parent
        background: page.look.pageColor
        backgroundAlt: page.look.pageColor
        accent: page.look.accent
    }

    SignInScrollBody {
        anchors.fill: parent
        anchors.topMargin: 56

        Item { width: 1; height: 40 }
        Item {
            objectName: "signInLogo"
            width: parent.width
            height: 120
            // The shield outline filled at 10 % and stroked at 70 % of the accent.
            ShieldOutlinePainter {
                objectName: "signInEmblem"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100.8
                height: 120
                color: page.look.accent
                RoundLogo {
                    anchors.centerIn: parent
                    diameter: 64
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
        Item {
            objectName: "signInCard"
            width: parent.width
            height: form.implicitHeight + 20 + 16
            GlassBadgeDecoration {
                anchors.fill: parent
                radius: 22
            }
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
        barColor: "transparent"
        supportTint: page.look.supportTint
        systemStyle: page.look.statusBar
    }
}
