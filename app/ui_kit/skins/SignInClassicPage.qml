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
            id: classicForm
            readonly property var formKey: page.parts.formKey
            // In a window this low (the smallest is 400) the labels over the fields stay out and
            // the gaps halve, as in the other layouts' form.
            readonly property bool compact: Window.height > 0 && Window.height < 480
            width: parent.width
            // Full height: the column fills the body at least.
            height: Math.max(implicitHeight, body.height - 32)

            component Gap: Item {
                property real size
                width: 1
                height: classicForm.compact ? size / 2 : size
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
            Part { visible: !classicForm.compact; sourceComponent: page.parts.emailLabel }
            Part { sourceComponent: page.parts.emailField }
            Gap { size: 18 }
            Part { visible: !classicForm.compact; sourceComponent: page.parts.passwordLabel }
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
            Part { objectName: "footerSlot"; sourceComponent: page.parts.footer }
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
