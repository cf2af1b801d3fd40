import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The shield skin's plan card, always dark: a translucent badge surface with the plan's name,
// one summary line (traffic left of the quota and the expiry) and a round renew button, a thin
// bar of the share left below, and the warning strip under the card.
Item {
    id: root

    required property QtObject model
    readonly property var d: root.model.cardData

    readonly property color accent: (Theme.revision, Theme.accentColor)
    readonly property color danger: (Theme.revision, Theme.dangerColor)
    readonly property string summary: {
        const traffic = root.d.isUnlimited ? root.model.unlimitedText
                                           : root.d.remainingText + " / " + root.d.totalText;
        if (root.d.expiryText === "")
            return traffic;
        const expiry = root.d.isExpired ? root.model.expiredLabel + " · " + root.d.expiryText
                                        : root.d.expiryText;
        return traffic + "   ·   " + expiry;
    }

    implicitWidth: 320
    implicitHeight: card.height + banner.implicitHeight

    Item {
        id: card
        objectName: "shieldPlanCard"
        width: root.width
        height: content.implicitHeight + 28

        GlassBadgeDecoration {
            anchors.fill: parent
            radius: 18
            borderColor: root.d.isExpired
                         ? Qt.rgba(root.danger.r, root.danger.g, root.danger.b, 0.6)
                         : Qt.rgba(1, 1, 1, 0.1)
        }

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            anchors.leftMargin: 16
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        objectName: "shieldPlanTitle"
                        Layout.fillWidth: true
                        text: root.d.title
                        color: Theme.textPrimaryColor
                        font.pixelSize: 16
                        font.bold: true
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "shieldPlanSummary"
                        Layout.fillWidth: true
                        text: root.summary
                        color: root.d.isExpired ? root.danger : Theme.textSecondaryColor
                        font.pixelSize: 12
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    objectName: "shieldPlanRenew"
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 22
                    color: Qt.rgba(1, 1, 1, renewArea.pressed ? 0.2 : 0.12)
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "shopping_cart"
                        size: 20
                        color: Theme.textPrimaryColor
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
                objectName: "shieldPlanBar"
                visible: !root.d.isUnlimited
                Layout.fillWidth: true
                Layout.topMargin: 9
                Layout.preferredHeight: 4
                radius: 3
                value: 1 - root.d.usedRatio
                color: Qt.rgba(1, 1, 1, 0.10)
                barColor: root.d.isNearlyUsedUp || root.d.isExpired ? root.danger : root.accent
            }
        }
    }
    MyPlanBanner {
        id: banner
        y: card.height
        width: root.width
        text: root.d.banner
    }
}
