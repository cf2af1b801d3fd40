import QtQuick
import Vusk.UiKit

// The brand sign-in layout: the upper 45 % of the page on the brand gradient, the lower 55 % in
// the page colour; one full-width scrolling column of the gradient header (round logo on a white
// disc, title and subtitle in the on-gradient colour) and the form card with rounded top corners,
// whose form alone is limited to 400, with the brand gradient button.
Item {
    id: page
    objectName: "signInBrand"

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
    LinearGradientBox {
        objectName: "signInBackdrop"
        width: parent.width
        // At least down to the header's end, so its white texts stay on the gradient in a short
        // window; the form card covers the rest as the page scrolls.
        height: Math.max(parent.height * 0.45, 56 + headerColumn.implicitHeight)
        start: Qt.point(0, 0)
        end: Qt.point(1, 1)
        stops: [{ position: 0, color: page.look.bodyGradient[0] },
                { position: 1, color: page.look.bodyGradient[1] }]
    }

    SignInScrollBody {
        anchors.fill: parent
        anchors.topMargin: 56
        fullWidth: true

        Item {
            objectName: "signInHeader"
            width: parent.width
            height: headerColumn.implicitHeight
            Column {
                id: headerColumn
                width: parent.width
                Item { width: 1; height: 36 }
                Item {
                    objectName: "signInLogo"
                    width: parent.width
                    height: 90
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 90
                        height: 90
                        radius: 45
                        color: Qt.rgba(1, 1, 1, 0.9)
                        RoundLogo {
                            anchors.centerIn: parent
                            diameter: 82
                        }
                    }
                }
                Item { width: 1; height: 18 }
                SignInHeading {
                    x: 24
                    width: parent.width - 48
                    parts: page.parts
                    gap: 6
                    titleColor: page.look.appBarForeground
                    subtitleColor: page.look.appBarForeground
                }
                Item { width: 1; height: 28 }
            }
        }
        Rectangle {
            objectName: "signInCard"
            width: parent.width
            height: Math.max(brandForm.implicitHeight + 26 + 24,
                             page.height - 56 - headerColumn.implicitHeight)
            // Rounded on the top corners only: the lower band squares the bottom ones.
            color: page.look.pageColor
            radius: 28
            Rectangle {
                y: 28
                width: parent.width
                height: parent.height - 28
                color: page.look.pageColor
            }
            SignInFormColumn {
                id: brandForm
                y: 26
                width: Math.min(400, parent.width - 48)
                x: (parent.width - width) / 2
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
    }

    SignInAppBar {
        parts: page.parts
        barColor: "transparent"
        supportTint: page.look.supportTint
        systemStyle: page.look.statusBar
    }
}
