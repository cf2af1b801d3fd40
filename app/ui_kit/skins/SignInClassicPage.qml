import QtQuick
import Vusk.UiKit

// The classic sign-in layout: the stock page background, the given logo, the centred title and
// subtitle, then the form's own column (its gaps differ from the shared column's) with the stock
// login button, 28 of side padding.
Item {
    id: page
    objectName: "signInClassic"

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
        id: body
        anchors.fill: parent
        anchors.topMargin: 56
        hPadding: 28

        Column {
            objectName: "signInForm"
            readonly property var formKey: page.parts.formKey
            width: parent.width
            // Full height: the column fills the body at least.
            height: Math.max(implicitHeight, body.height - 32)

            component Gap: Item {
                property real size
                width: 1
                height: size
            }
            component Part: Loader {
                width: parent.width
            }

            Gap { size: 28 }
            Item {
                objectName: "signInLogo"
                width: parent.width
                height: logo.height
                Loader {
                    id: logo
                    anchors.horizontalCenter: parent.horizontalCenter
                    sourceComponent: page.parts.logo
                }
            }
            Gap { size: 22 }
            SignInHeading {
                width: parent.width
                parts: page.parts
                titleColor: page.look.textPrimary
                subtitleColor: page.look.textSecondary
            }
            Gap { size: 34 }
            Part { sourceComponent: page.parts.emailLabel }
            Part { sourceComponent: page.parts.emailField }
            Gap { size: 18 }
            Part { sourceComponent: page.parts.passwordLabel }
            Part { sourceComponent: page.parts.passwordField }
            Gap { size: 12 }
            Part { sourceComponent: page.parts.optionsRow }
            Gap { size: 10; visible: page.parts.notice !== null }
            Part {
                objectName: "noticeSlot"
                visible: page.parts.notice !== null
                sourceComponent: page.parts.notice
            }
            Gap { size: 20 }
            Part { objectName: "primaryButtonSlot"; sourceComponent: page.parts.stockLoginButton }
            Gap { size: 20 }
            Part { sourceComponent: page.parts.footer }
            Gap { size: 24 }
        }
    }

    SignInAppBar {
        parts: page.parts
        barColor: "transparent"
        supportTint: page.look.supportTint
        systemStyle: page.look.statusBar
    }
}
