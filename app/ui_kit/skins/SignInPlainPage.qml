import QtQuick
import Vusk.UiKit

// The plain sign-in layout: the page and its app bar in the palette's surface, everything
// aligned to the start edge: the app logo in a 66 box, the left-aligned title and subtitle, and
// the form with the filled button (48 high).
Item {
    id: page
    objectName: "signInPlain"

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
            width: 66
            height: 66
            Loader {
                anchors.centerIn: parent
                sourceComponent: page.parts.logo
            }
        }
        Item { width: 1; height: 24 }
        SignInHeading {
            width: parent.width
            parts: page.parts
            titleColor: page.look.textPrimary
            subtitleColor: page.look.textSecondary
            titleSize: 28
            titleWeight: Font.DemiBold
            titleLineHeight: 1.25
            subtitleSize: 14
            subtitleLineHeight: 1.5
            alignment: Text.AlignLeft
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
                    implicitHeight: 48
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
