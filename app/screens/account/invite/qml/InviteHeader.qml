import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// Everything above the selected tab's rows: "Account Info", the two balance tiles, Transfer and
// Withdraw, the invite statistics, the tab bar and, on the codes tab, the codes' header line.
Item {
    id: header

    required property QtObject model
    property color accent: "#29C9F2"
    property bool dark: false

    readonly property var texts: model.texts
    readonly property var figures: model.figures
    readonly property color ink: (Theme.revision, Theme.textPrimaryColor)
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    readonly property color primary: (Theme.revision, Theme.accentColor)

    implicitHeight: column.implicitHeight + 16

    component SectionTitle: Row {
        id: sectionTitle
        property string icon
        property string label
        spacing: 6
        KitIcon {
            icon: sectionTitle.icon
            size: 18
            color: header.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: sectionTitle.label
            font.bold: true
            font.pixelSize: 15
            color: header.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    component BalanceTile: Rectangle {
        id: tile
        property string icon
        property string title
        property string value
        property color from: "#42A5F5"
        property color to: "#1976D2"
        // The caption's white, a little stronger on the deeper tiles of a dark theme.
        readonly property color caption: header.dark ? "#E6FFFFFF" : "#B3FFFFFF"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileColumn.implicitHeight + 32
        radius: 20
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: from }
            GradientStop { position: 1; color: to }
        }
        Column {
            id: tileColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Row {
                spacing: 5
                width: parent.width
                KitIcon {
                    icon: tile.icon
                    size: 14
                    color: tile.caption
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: parent.width - 19
                    text: tile.title
                    font.pixelSize: 12
                    color: tile.caption
                    // A narrow tile takes the caption on two lines.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                objectName: "balanceValue"
                width: parent.width
                text: tile.value
                font.pixelSize: 22
                font.bold: true
                color: "white"
                elide: Text.ElideRight
            }
        }
    }

    component ActionButton: Rectangle {
        id: action
        property string icon
        property string label
        signal clicked()
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: actionRow.implicitHeight + 24
        radius: 12
        color: area.pressed ? Controls.alpha(header.accent, 25) : "transparent"
        border.width: 1
        border.color: header.dark ? Controls.alpha(Theme.borderColor, 102)
                                  : Controls.alpha(header.accent, 128)
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: 6
            KitIcon {
                icon: action.icon
                size: 18
                color: header.dark ? header.ink : header.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: action.label
                font.pixelSize: 14
                font.weight: Font.Medium
                color: header.dark ? header.ink : header.accent
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: action.clicked()
        }
    }

    component StatTile: Rectangle {
        id: stat
        property string icon
        property string label
        property string value
        property color valueColor: header.ink
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: statColumn.implicitHeight + 24
        radius: Theme.remapRadius(14)
        color: header.dark ? Controls.alpha(Theme.cardColor, 102) : Theme.remapColor("white")
        border.width: 1
        border.color: header.dark ? Controls.alpha(Theme.borderColor, 38)
                                  : Theme.dividerOrColor("#E0E5EC")
        Column {
            id: statColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 6
            Row {
                spacing: 4
                width: parent.width
                KitIcon {
                    icon: stat.icon
                    size: 13
                    color: header.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: parent.width - 17
                    text: stat.label
                    font.pixelSize: 12
                    color: header.muted
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                width: parent.width
                text: stat.value
                font.pixelSize: 16
                font.bold: true
                color: stat.valueColor
                elide: Text.ElideRight
            }
        }
    }

    component TabButton: Rectangle {
        id: tab
        property int index
        property string icon
        property string label
        readonly property bool selected: header.model.tabIndex === index
        readonly property color tint: selected ? (header.dark ? Theme.onAccentColor : "white")
                                               : header.muted
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 40
        radius: 8
        color: selected ? header.accent : "transparent"
        Row {
            anchors.centerIn: parent
            spacing: 6
            width: Math.min(implicitWidth, tab.width - 8)
            KitIcon {
                icon: tab.icon
                size: 16
                color: tab.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: Math.min(implicitWidth, tab.width - 30)
                text: tab.label
                font.pixelSize: 13
                font.weight: tab.selected ? Font.DemiBold : Font.Normal
                color: tab.tint
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: header.model.selectTab(tab.index)
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: header.width - 32
        spacing: 0

        SectionTitle {
            objectName: "inviteAccountInfo"
            icon: "account_balance_wallet"
            label: header.texts.accountInfo
        }
        RowLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 12
            BalanceTile {
                objectName: "accountBalanceTile"
                icon: "account_balance_outlined"
                title: header.texts.accountBalance
                value: header.figures.accountBalance
                from: header.dark ? "#1565C0" : "#42A5F5"
                to: header.dark ? "#0D47A1" : "#1976D2"
            }
            BalanceTile {
                objectName: "commissionBalanceTile"
                icon: "monetization_on_outlined"
                title: header.texts.commissionBalance
                value: header.figures.commissionBalance
                // A dark theme's accent is pale: the tile takes deep tones of it under white.
                from: header.dark ? Qt.darker(header.primary, 1.9) : "#42A5F5"
                to: header.dark ? Qt.darker(header.primary, 2.6) : "#1976D2"
            }
        }
        RowLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 12
            ActionButton {
                objectName: "inviteTransfer"
                icon: "swap_horiz"
                label: header.texts.transfer
                onClicked: header.model.openTransfer()
            }
            ActionButton {
                objectName: "inviteWithdraw"
                icon: "account_balance"
                label: header.texts.withdraw
                onClicked: header.model.openWithdraw()
            }
        }
        SectionTitle {
            Layout.topMargin: 20
            icon: "bar_chart"
            label: header.texts.inviteStatistics
        }
        GridLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            columns: 2
            rowSpacing: 10
            columnSpacing: 10
            StatTile {
                icon: "people_outline"
                label: header.texts.invitees
                value: header.figures.invitees
            }
            StatTile {
                icon: "percent"
                label: header.texts.rate
                value: header.figures.rate
            }
            StatTile {
                icon: "savings_outlined"
                label: header.texts.earnings
                value: header.figures.earnings
            }
            StatTile {
                objectName: "pendingTile"
                icon: "hourglass_top_outlined"
                label: header.texts.pending
                value: header.figures.pending
                // The warning tone, moved as far as it must to read on the tile (in the dark
                // look a clear tile over the backdrop).
                valueColor: (Theme.revision, header.figures.pendingAboveZero
                             ? Theme.readableOn(header.dark ? Theme.warningColor : "#F57C00", color)
                             : header.ink)
            }
        }
        Rectangle {
            objectName: "inviteTabs"
            Layout.topMargin: 20
            Layout.fillWidth: true
            implicitHeight: tabs.implicitHeight + 8
            radius: 12
            color: header.dark ? Controls.alpha(Theme.cardColor, 102) : Theme.remapColor("#F0F4F8")
            RowLayout {
                id: tabs
                x: 4
                y: 4
                width: parent.width - 8
                spacing: 4
                TabButton {
                    objectName: "inviteCodesTab"
                    index: 0
                    icon: "code"
                    label: header.texts.inviteCodes
                }
                TabButton {
                    objectName: "commissionRecordsTab"
                    index: 1
                    icon: "receipt_long"
                    label: header.texts.commissionRecords
                }
            }
        }
        RowLayout {
            Layout.topMargin: 16
            Layout.fillWidth: true
            visible: header.model.tabIndex === 0
            spacing: 6
            KitIcon {
                icon: "link"
                size: 16
                color: header.primary
            }
            Text {
                objectName: "inviteCodesTitle"
                Layout.fillWidth: true
                text: header.model.codesTitle
                font.pixelSize: 14
                font.weight: 600
                color: header.ink
                wrapMode: Text.Wrap
            }
            AbstractButton {
                objectName: "createInviteCode"
                implicitWidth: createRow.implicitWidth
                implicitHeight: Math.max(32, createRow.implicitHeight)
                enabled: header.model.canCreateCode
                opacity: enabled ? 1 : 0.4
                background: null
                contentItem: RowLayout {
                    id: createRow
                    spacing: 4
                    KitIcon {
                        icon: "add"
                        size: 16
                        color: header.accent
                    }
                    Text {
                        Layout.maximumWidth: column.width * 0.45 - 20
                        text: header.texts.createInviteCode
                        font.pixelSize: 13
                        color: header.accent
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignRight
                    }
                }
                onClicked: header.model.createCode()
            }
        }
        // Before the tab's rows: 12 under the codes' header line, 16 under the tab bar.
        Item {
            Layout.preferredHeight: header.model.tabIndex === 0 ? 12 : 16
        }
    }
}
