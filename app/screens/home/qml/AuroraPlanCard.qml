import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The aurora skin's plan card: a premium tile, "My Plan" over the plan's name and its chips
// (traffic left of the quota, the expiry), a round renew button, and under the chips a thin bar
// of the share left; the warning strip hangs under the card.
Item {
    id: root

    required property QtObject model
    readonly property var d: root.model.cardData

    readonly property color accent: (Theme.revision, Theme.accentColor)
    readonly property color danger: (Theme.revision, Theme.dangerColor)
    readonly property color warning: (Theme.revision, Theme.warningColor)
    readonly property color firstChip: root.d.isNearlyUsedUp || root.d.isExpired ? root.danger
                                                                                 : root.accent
    readonly property color secondChip: root.d.isExpired ? root.danger : root.warning

    implicitWidth: 320
    implicitHeight: card.height + banner.implicitHeight

    Rectangle {
        id: card
        objectName: "auroraPlanCard"
        width: root.width
        height: content.implicitHeight + 32
        radius: 24
        color: Theme.cardColor
        border.width: 1
        border.color: root.d.isExpired
                      ? Qt.rgba(root.danger.r, root.danger.g, root.danger.b, 0.6)
                      : Theme.borderColor

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignTop
                    radius: 14
                    color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.14)
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "workspace_premium"
                        size: 22
                        color: root.accent
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: root.model.myPlanLabel
                        color: Theme.textSecondaryColor
                        font.pixelSize: 12
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "auroraPlanTitle"
                        Layout.fillWidth: true
                        text: root.d.title
                        color: Theme.textPrimaryColor
                        font.pixelSize: 17
                        font.bold: true
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        spacing: 6
                        AuroraPlanChip {
                            objectName: "auroraPlanTrafficChip"
                            tone: root.firstChip
                            text: root.d.isUnlimited ? root.model.unlimitedText
                                                     : root.d.remainingText + " / " + root.d.totalText
                        }
                        AuroraPlanChip {
                            objectName: "auroraPlanExpiryChip"
                            visible: root.d.expiryText !== ""
                            tone: root.secondChip
                            text: root.d.isExpired
                                  ? root.model.expiredLabel + " · " + root.d.expiryText
                                  : root.d.expiryText
                        }
                    }
                }
                Rectangle {
                    id: renew
                    objectName: "auroraPlanRenew"
                    Layout.preferredWidth: 42
                    Layout.preferredHeight: 42
                    radius: 21
                    color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b,
                                   renewArea.pressed ? 0.24 : 0.16)
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "shopping_cart"
                        size: 20
                        color: root.accent
                    }
                    MouseArea {
                        id: renewArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.model.renew()
                    }
                    ToolTip.visible: renewArea.containsMouse
                    ToolTip.text: root.model.renewLabel
                }
            }
            MyPlanQuotaBar {
                objectName: "auroraPlanBar"
                visible: !root.d.isUnlimited
                Layout.fillWidth: true
                Layout.topMargin: 9
                Layout.preferredHeight: 4
                radius: 3
                value: 1 - root.d.usedRatio
                color: Theme.surfaceVariantColor
                barColor: root.firstChip
            }
        }
    }
    MyPlanBanner {
        id: banner
        y: card.height
        width: root.width
        text: root.d.banner
        // The backdrop under the strip, taken where the backdrop's accent glow is strongest
        // (AuroraBackdrop's glowOpacity): in light the glow darkens the page, in dark it lightens
        // it, and the strip's text reads on either end.
        surface: (Theme.revision, Qt.tint(Theme.homeBackground(Theme.drawsDark),
                                          Qt.rgba(root.accent.r, root.accent.g, root.accent.b,
                                                  Theme.drawsDark ? 0.26 : 0.14)))
    }
}
