import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Account

// The payment-waiting overlay over the whole window: the dimmed layer, the card of the current
// step (its icon pulsing in its circle, title, text, the progress ring or the success mark, the
// step's buttons) and, above it, the dialogs the overlay opens on its own navigator. The back
// key closes those dialogs first; with none open it goes on to the app. The model is a
// PaymentWaitingOverlayModel.
FocusScope {
    id: overlay
    objectName: "paymentWaitingOverlay"

    required property QtObject model
    // The step's colour moved as far as it must to read on the card.
    readonly property color stepColor: (Theme.revision, Theme.readableOn(
        model.accentStep ? Theme.accentColor : model.stepColor,
        Theme.drawsDark ? Theme.cardColor : "white"))
    readonly property var easing: [0.42, 0, 0.58, 1, 1, 1]
    // In a low window (the smallest is 400) the badge, the card's margins and the gaps draw
    // smaller, so that the step's title and description take the room first.
    readonly property bool low: overlay.height > 0 && overlay.height < 480
    // Where the toasts end: their slot lies 64 px below the content area (below the window's
    // own title bar, when it has one), a toast of two lines is up to 62 high, then a gap.
    readonly property real toastClearance: (Window.window && Window.window.frameModel ? 40 : 0)
                                           + 64 + 62 + 8

    component LinkButton: Button {
        id: linkButton
        property string label
        property string iconName
        // The step's colour moved on to read on the button's own tint (its hovered one).
        readonly property color ink: (Theme.revision, Theme.readableOn(overlay.stepColor,
            Qt.tint(Theme.drawsDark ? Theme.cardColor : "white",
                    Qt.rgba(overlay.stepColor.r, overlay.stepColor.g, overlay.stepColor.b, 0.16))))
        flat: true
        // Side by side they share the row evenly.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        implicitHeight: 36
        contentItem: RowLayout {
            spacing: 6
            Item {
                Layout.fillWidth: true
            }
            KitIcon {
                icon: linkButton.iconName
                size: 16
                color: linkButton.ink
            }
            Text {
                // Whole pixels: the layout rounds, and a fraction short would cut the label.
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)
                Layout.fillWidth: true
                text: linkButton.label
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: linkButton.ink
            }
            Item {
                Layout.fillWidth: true
            }
        }
        background: Rectangle {
            radius: Theme.remapRadius(10)
            color: Qt.rgba(overlay.stepColor.r, overlay.stepColor.g, overlay.stepColor.b,
                           linkButton.down || linkButton.hovered ? 0.16 : 0.08)
        }
    }

    focus: true
    Keys.onBackPressed: (event) => { event.accepted = overlay.model.navigatorHost.handleBack(); }
    Keys.onEscapePressed: (event) => { event.accepted = overlay.model.navigatorHost.handleBack(); }

    Rectangle {
        objectName: "overlayDim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        // Nothing under the overlay takes a tap.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => { wheel.accepted = true; }
        }
    }

    // The card of the step: its body scrolls where the window is lower than the card, and the
    // step's buttons (the payment page's links among them) stay in sight below the body.
    Rectangle {
        id: card
        objectName: "overlayCard"
        anchors.horizontalCenter: parent.horizontalCenter
        // Centred, but below the toast band (a toast of two lines 64 px below the window's title
        // bar) where the window has room for that, so that what the overlay tells in a toast
        // leaves the card readable; a window too low for both keeps the card's buttons in reach.
        y: Math.max(24, (overlay.height - height) / 2,
                    Math.min(overlay.toastClearance, overlay.height - height - 24))
        width: Math.min(360, overlay.width - 48)
        implicitHeight: cardArea.anchors.topMargin + 12 + column.implicitHeight
                        + cardArea.anchors.bottomMargin + actions.implicitHeight
                        + actions.anchors.bottomMargin
        height: Math.min(implicitHeight, overlay.height - 48)
        radius: Theme.remapRadius(16)
        color: Theme.drawsDark ? Theme.cardColor : "white"
        opacity: 0

        NumberAnimation on opacity {
            from: 0
            to: 1
            duration: 800
            easing.type: Easing.BezierSpline
            easing.bezierCurve: overlay.easing
        }

        Flickable {
            id: cardArea
            objectName: "overlayCardArea"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: actions.top
            anchors.leftMargin: 28
            anchors.rightMargin: 28
            // The pulsing badge grows past its box: the body's clip leaves it room.
            anchors.topMargin: overlay.low ? 8 : 16
            anchors.bottomMargin: overlay.low ? 10 : 16
            contentWidth: width
            contentHeight: column.implicitHeight + 12
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentHeight > height
            // The hint that more of the step lies below.
            ScrollBar.vertical: KitScrollBar { visible: cardArea.interactive }

            ColumnLayout {
                id: column
                y: 12
                width: cardArea.width
                spacing: overlay.low ? 8 : 16

                Rectangle {
                    id: badge
                    objectName: "stepBadge"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: overlay.low ? 40 : 80
                    implicitHeight: implicitWidth
                    radius: implicitWidth / 2
                    antialiasing: true
                    color: Qt.rgba(overlay.stepColor.r, overlay.stepColor.g, overlay.stepColor.b, 0.1)
                    border.width: 2
                    border.color: overlay.stepColor

                    SequentialAnimation on scale {
                        loops: Animation.Infinite
                        NumberAnimation {
                            from: 0.8
                            to: 1.2
                            duration: 1200
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: overlay.easing
                        }
                        NumberAnimation {
                            from: 1.2
                            to: 0.8
                            duration: 1200
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: overlay.easing
                        }
                    }

                    KitIcon {
                        objectName: "stepIcon"
                        anchors.centerIn: parent
                        icon: overlay.model.icon
                        size: overlay.low ? 20 : 40
                        color: overlay.stepColor
                    }
                }

                Text {
                    objectName: "stepTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: overlay.low ? 2 : 8
                    horizontalAlignment: Text.AlignHCenter
                    text: overlay.model.title
                    wrapMode: Text.Wrap
                    font.pixelSize: overlay.low ? 18 : 20
                    font.weight: 700
                    color: Theme.textPrimaryColor
                }

                Text {
                    objectName: "stepDescription"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: overlay.model.description
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    lineHeight: overlay.low ? 1.3 : 1.5
                    color: Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                   Theme.textPrimaryColor.b, 0.7)
                }

                KitProgressRing {
                    objectName: "stepProgress"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 32
                    implicitHeight: 32
                    visible: !overlay.model.succeeded
                    stroke: 3
                    color: overlay.stepColor
                }

                KitIcon {
                    objectName: "successMark"
                    Layout.alignment: Qt.AlignHCenter
                    visible: overlay.model.succeeded
                    icon: "check_circle"
                    size: 48
                    color: "#4CAF50"
                }
            }
        }

        ColumnLayout {
            id: actions
            objectName: "overlayActions"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 28
            anchors.rightMargin: 28
            anchors.bottomMargin: overlay.low ? 18 : 28
            spacing: overlay.low ? 10 : 16

            // The payment page once more: in the browser, or onto the clipboard (one under
            // the other when they do not fit side by side).
            GridLayout {
                id: linkButtons
                objectName: "linkButtons"
                visible: overlay.model.offersLink
                Layout.fillWidth: true
                columns: 2 * Math.max(openLink.implicitWidth, copyLink.implicitWidth)
                         + columnSpacing <= width ? 2 : 1
                columnSpacing: 8
                rowSpacing: 6
                LinkButton {
                    id: openLink
                    objectName: "openLinkButton"
                    label: overlay.model.openLinkLabel
                    iconName: "open_in_new"
                    onClicked: overlay.model.openLink()
                }
                LinkButton {
                    id: copyLink
                    objectName: "copyLinkButton"
                    label: overlay.model.copyLinkLabel
                    iconName: "content_copy"
                    onClicked: overlay.model.copyLink()
                }
            }

            RowLayout {
                objectName: "waitingButtons"
                visible: overlay.model.waitingForPayment
                Layout.fillWidth: true
                spacing: 10
                Button {
                    objectName: "cancelPaymentButton"
                    flat: true
                    Layout.fillWidth: true
                    implicitHeight: 44
                    onClicked: overlay.model.cancel()
                    contentItem: Text {
                        text: overlay.model.cancelLabel
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.textSecondaryColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: Theme.remapRadius(12)
                        color: parent.down || parent.hovered
                               ? Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                         Theme.textSecondaryColor.b, 0.12)
                               : "transparent"
                    }
                }
                Button {
                    objectName: "paidButton"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    enabled: overlay.model.paidEnabled
                    opacity: enabled ? 1 : 0.6
                    onClicked: overlay.model.paid()
                    contentItem: Text {
                        text: overlay.model.paidLabel
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.onAccentColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: Theme.remapRadius(12)
                        color: parent.down ? Qt.darker(Theme.accentColor, 1.15)
                                           : Theme.accentColor
                    }
                }
            }

            Button {
                objectName: "successConfirmButton"
                visible: overlay.model.succeeded
                Layout.fillWidth: true
                implicitHeight: 44
                onClicked: overlay.model.confirm()
                contentItem: Text {
                    text: overlay.model.confirmLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.remapRadius(12)
                    color: parent.down ? "#388E3C" : "#4CAF50"
                }
            }
        }
    }

    // The overlay's own navigator: its dialogs lie above the card.
    RootNavigator {
        objectName: "overlayNavigator"
        anchors.fill: parent
        navigator: overlay.model.navigatorHost.navigator
    }

    Component.onCompleted: {
        overlay.forceActiveFocus();
        overlay.model.viewReady();
    }
}
