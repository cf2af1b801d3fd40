import QtQuick
import Vusk.UiKit

// The ios sign-in layout: the page in the palette's background (dark) or surface (light), the
// app logo as given in an 84 box, the large centred title and subtitle, and the form with the
// filled button (50 high).
Item {
    id: page
    objectName: "signInIos"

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

    SignInScrollBody {
        anchors.fill: parent
        anchors.topMargin: 56

        Item {
            objectName: "signInLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            Loader {
                anchors.centerIn: parent
                sourceComponent: page.parts.logo
            }
        }
        Item { width: 1; height: 20 }
        SignInHeading {
            width: parent.width
            parts: page.parts
            titleColor: page.look.textPrimary
            subtitleColor: page.look.textSecondary
            titleSize: 30
            titleSpacing: -0.6
            titleLineHeight: 1.2
            subtitleSize: 15
            subtitleLineHeight: 1.4
        }
        Item { width: 1; height: 32 }
        SignInFormColumn {
            width: parent.width
            parts: page.parts
            primaryButton: Component {
                SignInFilledButton {
                    spec: page.parts.buttonSpec
                    accent: page.look.accent
                    inkOnAccent: page.look.onAccent
                    buttonRadius: page.look.buttonRadius
                    implicitHeight: 50
                }
            }
        }
        Item { width: 1; height: 24 }
    }

    SignInAppBar {
        parts: page.parts
        barColor: page.look.pageColor
        supportTint: page.look.supportTint
        systemStyle: page.look.statusBar
    }
}
