import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The purchase page's coupon section: the title (with the discount badge once accepted), the
// code input coloured by the verdict, Verify (a spinner while checking) and the error panel.
Column {
    id: field

    property string title
    property string hint
    property string verifyLabel
    property string text
    property bool checking: false
    // "none", "accepted" or "rejected"
    property string verdict: "none"
    property string error
    property string badge
    property bool dark: false
    signal edited(string text)
    signal verify()

    readonly property color green400: "#66BB6A"
    readonly property color green600: "#43A047"
    readonly property color green800: "#2E7D32"
    readonly property color green900: "#1B5E20"
    readonly property color red300: "#E57373"
    readonly property color red400: "#EF5350"
    readonly property color red600: "#E53935"

    spacing: 12

    Row {
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "local_offer"
            size: 20
            color: (Theme.revision, Theme.accentColor)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: field.title
            font.pixelSize: 15
            font.weight: 600
            color: (Theme.revision, Theme.textPrimaryColor)
        }
        Item { width: 2; height: 1; visible: badgeBox.visible }
        Rectangle {
            id: badgeBox
            objectName: "couponDiscountBadge"
            visible: field.verdict === "accepted" && field.badge.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: badgeRow.implicitWidth + 14
            height: 22
            radius: 11
            // Deep enough greens for the white tick and amount on them.
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: field.green800 }
                GradientStop { position: 1; color: field.green900 }
            }
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 4
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "check_circle"
                    size: 14
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: field.badge
                    font.pixelSize: 12
                    font.bold: true
                    color: "white"
                }
            }
        }
    }

    Row {
        width: field.width
        spacing: 8
        Rectangle {
            id: inputBox
            width: field.width - 8 - verifyButton.width
            height: 48
            radius: 12
            color: (Theme.revision, field.dark ? Theme.surfaceVariantColor
                                               : Theme.remapColor("#F5F7FA"))
            border.width: 1.5
            border.color: field.verdict === "accepted" ? field.green400
                        : field.verdict === "rejected" ? field.red300
                        : (Theme.revision, field.dark ? Theme.borderColor
                                                      : Theme.remapColor("#E0E5EC"))
            KitIcon {
                id: prefix
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: "confirmation_num_outlined"
                size: 20
                color: field.verdict === "accepted" ? field.green400
                     : field.verdict === "rejected" ? field.red400
                     : (Theme.revision, Theme.textSecondaryColor)
            }
            TextInput {
                id: input
                objectName: "couponInput"
                anchors.left: prefix.right
                anchors.leftMargin: 10
                anchors.right: suffix.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                text: field.text
                font.pixelSize: 15
                font.weight: 600
                font.letterSpacing: 0.5
                color: (Theme.revision, Theme.textPrimaryColor)
                onTextEdited: field.edited(text)
                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: field.hint
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    color: (Theme.revision, FormLooks.mutedTextColor())
                }
            }
            KitIcon {
                id: suffix
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: field.verdict !== "none"
                width: (field.verdict !== "none") ? 20 : 0
                icon: field.verdict === "accepted" ? "check_circle" : "cancel"
                size: 20
                color: field.verdict === "accepted" ? field.green600 : field.red600
            }
        }
        Rectangle {
            id: verifyButton
            objectName: "couponVerify"
            width: Math.max(84, verifyText.implicitWidth + 32)
            height: 48
            radius: 12
            color: (Theme.revision, Theme.accentColor)
            opacity: field.checking ? 0.7 : 1
            Text {
                id: verifyText
                anchors.centerIn: parent
                visible: !field.checking
                text: field.verifyLabel
                font.pixelSize: 14
                font.bold: true
                color: (Theme.revision, Theme.onAccentColor)
            }
            KitBusyIndicator {
                objectName: "couponChecking"
                anchors.centerIn: parent
                width: 22
                height: 22
                color: (Theme.revision, Theme.onAccentColor)
                visible: field.checking
                running: visible
            }
            TapHandler {
                enabled: !field.checking
                onTapped: {
                    input.focus = false;
                    field.verify();
                }
            }
        }
    }

    Rectangle {
        objectName: "couponError"
        visible: field.error.length > 0
        width: field.width
        height: (field.error.length > 0) ? errorRow.implicitHeight + 16 : 0
        radius: 8
        color: "#FFEBEE"
        Row {
            id: errorRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            spacing: 8
            KitIcon {
                id: errorIcon
                icon: "error_outline"
                size: 16
                color: field.red600
            }
            Text {
                width: parent.width - errorIcon.width - 8
                text: field.error
                font.pixelSize: 13
                wrapMode: Text.Wrap
                color: "#D32F2F"
            }
        }
    }
}
