import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The user centre: the title bar with its refresh button, and in one scrolling column the
// services card (e-mail, expiry, plan, usage, reset line, renew), My Services, the e-mail
// reminders (reminder panels only), Software Settings and Account Management with logout.
Rectangle {
    id: page
    objectName: "minePage"

    // MinePageState
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0
    // After the first frame the page asks for one refresh when its subscription is incomplete.
    property bool startsRefresh: true

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    // The renew button's text and icon: on the danger fill whichever of white and dark ink
    // reads better.
    readonly property color renewInk: model.expired ? Theme.foregroundForAccent(danger)
                                                    : Theme.onAccentColor
    readonly property var look: (Theme.revision, page.model.listLook(page.darkTheme))
    readonly property color danger: (Theme.revision, Theme.remapColor("#FFD32F2F"))
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    readonly property color ink: (Theme.revision, Theme.textPrimaryColor)
    readonly property color accent: (Theme.revision, Theme.accentColor)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FFFAFBFD")))

    Component.onCompleted: if (startsRefresh) page.model.startPage()

    // A section header: the skin's grouped-list header when it has a style, else the small
    // title in the muted colour, indented 4 with 8 below.
    component SectionTitle: Item {
        id: sectionTitle
        property string text
        readonly property bool skinned: page.look.style !== undefined && page.look.style !== "none"
        implicitHeight: skinned ? skinHeader.implicitHeight : plainTitle.implicitHeight
        SectionHeader {
            id: skinHeader
            visible: sectionTitle.skinned
            width: parent.width
            title: sectionTitle.text
            dark: page.darkTheme
        }
        Text {
            id: plainTitle
            visible: !sectionTitle.skinned
            width: parent.width
            leftPadding: 4
            bottomPadding: 8
            text: sectionTitle.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: page.muted
            elide: Text.ElideRight
        }
    }

    Item {
        id: appBar
        width: page.width
        height: 56
        Text {
            objectName: "mineTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - x - 16 - refreshButton.width
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: page.ink
        }
        AppBarIconButton {
            id: refreshButton
            objectName: "mineRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            rotation: spin.running ? spinAngle : 0
            property real spinAngle: 0
            onClicked: page.model.refresh()
            NumberAnimation on spinAngle {
                id: spin
                from: 0
                to: 360
                duration: 700
                loops: Animation.Infinite
                running: page.model.refreshing && page.visible
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "mineScroll"
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 12 + 12 + page.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 16
            y: 12
            width: scroller.width - 32
            spacing: 0

            // ---- services card ----
            Item {
                width: body.width
                height: servicesCard.height
                // Light mode without a skin: a black shadow at 8 % (elevation 2).
                BoxShadows {
                    anchors.fill: servicesCard
                    visible: !page.darkTheme && !Theme.skinActive
                    radius: servicesCard.radius
                    shadows: [{ "color": "#14000000", "dx": 0, "dy": 2, "blur": 6, "spread": 0 }]
                }
                Rectangle {
                    id: servicesCard
                    objectName: "mineServicesCard"
                    width: body.width
                    height: cardColumn.implicitHeight + 32
                    radius: (Theme.revision, Theme.remapRadius(20))
                    color: (Theme.revision, page.darkTheme ? Theme.cardColor : "#FFFFFF")
                    border.width: page.darkTheme ? 0 : 1
                    border.color: (Theme.revision, Theme.dividerOrColor("#FFE0E5EC"))

                    Column {
                        id: cardColumn
                        x: 16
                        y: 16
                        width: servicesCard.width - 32
                        spacing: 0

                        Item {
                            width: cardColumn.width
                            height: Math.max(40, emailRow.implicitHeight)
                            Row {
                                id: emailRow
                                anchors.left: parent.left
                                anchors.right: page.model.expiryKnown ? expiryColumn.left : parent.right
                                anchors.rightMargin: page.model.expiryKnown ? 8 : 0
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "person_outline"
                                    size: 20
                                    color: page.muted
                                }
                                Text {
                                    objectName: "mineEmail"
                                    // An address too long for the row goes on in a second line.
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, emailRow.width - 26 - 6 - eye.width - 6
                                                    - (emailChip.shownChip ? emailChip.width + 6 : 0))
                                    text: page.model.emailText
                                    font.pixelSize: 15
                                    font.weight: Font.Medium
                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    color: page.ink
                                }
                                MineCheckInChip {
                                    id: emailChip
                                    objectName: "mineCheckInEmailRow"
                                    maxWidth: emailRow.width * 0.5 - eye.width
                                    anchors.verticalCenter: parent.verticalCenter
                                    entry: page.model.planName.length === 0 ? page.model.checkIn : null
                                    label: page.model.checkInLabel
                                    hint: page.model.checkInHint
                                    onTapped: page.model.tapCheckIn()
                                }
                                AppBarIconButton {
                                    id: eye
                                    objectName: "mineEye"
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: page.model.hideEmail ? "visibility_off_outlined" : "visibility_outlined"
                                    onClicked: page.model.toggleEmail()
                                }
                            }
                            Column {
                                id: expiryColumn
                                objectName: "mineExpiry"
                                visible: page.model.expiryKnown
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    anchors.right: parent.right
                                    text: page.model.expiryLabel
                                    font.pixelSize: 11
                                    color: page.muted
                                }
                                Rectangle {
                                    anchors.right: parent.right
                                    width: expiryText.implicitWidth + 16
                                    height: expiryText.implicitHeight + 6
                                    radius: (Theme.revision, Theme.remapRadius(8))
                                    color: page.model.expired ? (page.darkTheme ? "#33EF5350" : "#FFFFEBEE")
                                                              : (Theme.revision, Theme.surfaceVariantColor)
                                    border.width: page.model.expired ? 1 : 0
                                    border.color: page.danger
                                    Text {
                                        id: expiryText
                                        objectName: "mineExpiryText"
                                        anchors.centerIn: parent
                                        text: page.model.expiryText
                                        font.pixelSize: 12
                                        font.weight: Font.DemiBold
                                        color: page.model.expired ? page.danger : page.muted
                                    }
                                }
                            }
                        }

                        Item {
                            visible: page.model.planName.length > 0
                            width: cardColumn.width
                            // From the condition, not `visible`: a page covered by a pushed one
                            // keeps its height, and so its scroll position.
                            height: page.model.planName.length > 0 ? 8 + planRow.implicitHeight : 0
                            Row {
                                id: planRow
                                y: 8
                                width: parent.width
                                spacing: 6
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "verified_outlined"
                                    size: 18
                                    color: page.accent
                                }
                                Text {
                                    objectName: "minePlanName"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, planRow.width - 24 - planChip.width
                                                    - statusBadge.width - 18)
                                    text: page.model.planName
                                    font.pixelSize: 15
                                    font.weight: Font.Medium
                                    elide: Text.ElideRight
                                    color: page.accent
                                }
                                MineCheckInChip {
                                    id: planChip
                                    objectName: "mineCheckInPlanRow"
                                    // The plan name keeps at least 40 % of the row.
                                    maxWidth: planRow.width * 0.6 - statusBadge.width - 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    entry: page.model.planName.length > 0 ? page.model.checkIn : null
                                    label: page.model.checkInLabel
                                    hint: page.model.checkInHint
                                    onTapped: page.model.tapCheckIn()
                                }
                                Rectangle {
                                    id: statusBadge
                                    objectName: "mineStatusBadge"
                                    visible: page.model.expiryKnown
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: page.model.expiryKnown ? statusText.implicitWidth + 14 : 0
                                    height: statusText.implicitHeight + 6
                                    radius: (Theme.revision, Theme.remapRadius(8))
                                    // In the dark look a tint of the text's colour, as the expiry
                                    // pill's, so the light status colour reads on it.
                                    color: page.darkTheme
                                           ? (page.model.expired ? "#33EF5350"
                                                                 : Controls.alpha(statusText.color, 51))
                                           : (page.model.expired ? "#FFFFEBEE" : "#FFE8F5E9")
                                    Text {
                                        id: statusText
                                        anchors.centerIn: parent
                                        text: page.model.statusText
                                        font.pixelSize: 12
                                        font.weight: Font.DemiBold
                                        color: (Theme.revision, page.model.expired
                                                ? page.danger : Theme.remapColor("#FF4CAF50"))
                                    }
                                }
                            }
                        }

                        Item { width: 1; height: 12 }
                        Item {
                            width: cardColumn.width
                            height: usageLabel.implicitHeight
                            Row {
                                spacing: 6
                                KitIcon {
                                    icon: "sync"
                                    size: 16
                                    color: page.muted
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    id: usageLabel
                                    text: page.model.usageLabel
                                    font.pixelSize: 13
                                    color: page.muted
                                }
                            }
                            Text {
                                objectName: "mineUsage"
                                anchors.right: parent.right
                                text: page.model.usageText
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: page.ink
                            }
                        }
                        Item { width: 1; height: 6 }
                        Rectangle {
                            objectName: "mineUsageBar"
                            width: cardColumn.width
                            height: 6
                            radius: 4
                            color: (Theme.revision, page.darkTheme ? Theme.surfaceVariantColor
                                                                   : Theme.remapColor("#FFE3F2FD"))
                            Rectangle {
                                width: parent.width * page.model.usageRatio
                                height: parent.height
                                radius: 4
                                visible: width > 0
                                color: page.accent
                                gradient: page.darkTheme ? null : barGradient
                                Gradient {
                                    id: barGradient
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: (Theme.revision, Theme.remapColor("#FF42A5F5")) }
                                    GradientStop { position: 1; color: (Theme.revision, Theme.remapColor("#FF1976D2")) }
                                }
                            }
                        }

                        Item {
                            visible: page.model.detailLine.length > 0
                            width: cardColumn.width
                            height: page.model.detailLine.length > 0 ? 6 + detail.implicitHeight : 0
                            Row {
                                y: 6
                                width: parent.width
                                spacing: 6
                                KitIcon {
                                    icon: page.model.expired ? "error_outline" : "schedule"
                                    size: 16
                                    color: page.model.expired ? page.danger : page.muted
                                }
                                Text {
                                    id: detail
                                    objectName: "mineDetailLine"
                                    width: parent.width - 22
                                    text: page.model.detailLine
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    font.weight: page.model.expired ? Font.Medium : Font.Normal
                                    color: page.model.expired ? page.danger : page.muted
                                }
                            }
                        }

                        Item { width: 1; height: 12 }
                        Rectangle {
                            objectName: "mineRenew"
                            width: cardColumn.width
                            height: 44
                            radius: (Theme.revision, Theme.remapRadius(12))
                            color: page.model.expired ? page.danger : page.accent
                            opacity: renewArea.pressed ? 0.85 : 1
                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                KitIcon {
                                    icon: "refresh"
                                    size: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: (Theme.revision, page.renewInk)
                                }
                                Text {
                                    text: page.model.renewLabel
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: (Theme.revision, page.renewInk)
                                }
                            }
                            MouseArea {
                                id: renewArea
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.model.renew()
                            }
                        }
                    }
                }

            }

            // ---- My Services ----
            Item { width: 1; height: 16 }
            SectionTitle { width: body.width; text: page.model.texts.myServices }
            MineTileCard {
                objectName: "mineMenuCard"
                width: body.width
                height: implicitHeight
                entries: page.model.menuEntries
                dark: page.darkTheme
                look: page.look
                onActivated: (key) => page.model.activate(key)
            }
            Item { width: 1; height: 16 }

            // ---- e-mail reminders (reminder panels only) ----
            SectionTitle {
                visible: reminderSlot.active
                width: body.width
                text: page.model.texts.reminders
            }
            Loader {
                id: reminderSlot
                objectName: "mineReminderCard"
                active: page.model.remindersVisible && page.model.reminderCard !== null
                        && page.model.reminderCardView.toString().length > 0
                visible: active
                width: body.width
                height: active && item ? item.implicitHeight : 0
                onActiveChanged: if (active) setSource(page.model.reminderCardView,
                                                       {model: page.model.reminderCard,
                                                        dark: page.darkTheme})
                Component.onCompleted: if (active) setSource(page.model.reminderCardView,
                                                             {model: page.model.reminderCard,
                                                              dark: page.darkTheme})
            }
            Item {
                visible: reminderSlot.active
                width: 1
                height: reminderSlot.active ? 16 : 0
            }

            // ---- Software Settings ----
            SectionTitle { width: body.width; text: page.model.texts.software }
            MineTileCard {
                objectName: "mineToolCard"
                width: body.width
                height: implicitHeight
                entries: page.model.toolEntries
                dark: page.darkTheme
                look: page.look
                onActivated: (key) => page.model.activate(key)
            }
            Item { width: 1; height: 24 }

            // ---- Account Management ----
            Row {
                leftPadding: 4
                bottomPadding: 10
                spacing: 6
                KitIcon {
                    icon: "manage_accounts_outlined"
                    size: 16
                    color: (Theme.revision, Theme.readableOn("#FFEF5350", page.color, 3))
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: page.model.texts.accountManagement
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: (Theme.revision, Theme.readableOn("#FFEF5350", page.color))
                }
            }
            MineTileCard {
                objectName: "mineAccountCard"
                width: body.width
                height: implicitHeight
                entries: page.model.accountEntries
                dark: page.darkTheme
                look: page.look
                onActivated: (key) => page.model.activate(key)
            }
            Item { width: 1; height: 10 }
            Rectangle {
                objectName: "mineLogout"
                width: body.width
                height: 46
                radius: (Theme.revision, Theme.remapRadius(14))
                // Deep enough for the white label's 4.5:1.
                color: "#FFD32F2F"
                gradient: page.darkTheme ? null : logoutGradient
                opacity: logoutArea.pressed ? 0.85 : 1
                Gradient {
                    id: logoutGradient
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#FFD32F2F" }
                    GradientStop { position: 1; color: "#FFC62828" }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    KitIcon {
                        icon: "logout"
                        size: 18
                        color: "#FFFFFF"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: page.model.texts.logout
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: "#FFFFFF"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: logoutArea
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.model.logout()
                }
            }
            Item { width: 1; height: 24 }
        }
    }
}
