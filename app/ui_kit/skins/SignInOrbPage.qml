import QtQuick
import Vusk.UiKit

// The orb sign-in layout: the body on a vertical gradient (dark navy, or pale blue to white), a
// round logo on the brand colour's soft radial glow, the centred title and subtitle, and the
// form on a translucent card with the brand gradient button.
Item {
    id: page
    objectName: "signInOrb"

    required property QtObject parts
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))
    readonly property string systemStyle: look.statusBar

    function tint(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }

    Rectangle {
        anchors.fill: parent
        color: page.look.pageColor
    }
    Rectangle {
        objectName: "signInBackdrop"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: page.look.bodyGradient[0] }
            GradientStop { position: 1; color: page.look.bodyGradient[1] }
        }
    }

    SignInScrollBody {
        anchors.fill: parent
        anchors.topMargin: 56

        Item { width: 1; height: 40 }
        Item {
            objectName: "signInLogo"
            width: parent.width
            height: 94
            Rectangle {
                id: disc
                anchors.horizontalCenter: parent.horizontalCenter
                width: 94
                height: 94
                radius: 47
                color: "transparent"
                border.width: 1.4
                border.color: page.tint(page.look.accent, 0.45)
                RadialGradientBox {
                    anchors.fill: parent
                    anchors.margins: 1.4
                    radius: 0.5
                    stops: [{ position: 0, color: page.tint(page.look.accent, 0.28) },
                            { position: 1, color: page.tint(page.look.accent, 0) }]
                }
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
            color: page.look.cardFill
            border.width: 1
            border.color: page.look.cardBorder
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
