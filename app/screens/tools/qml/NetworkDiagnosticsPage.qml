import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The network diagnostics page's body: the test domain with the start and copy buttons, then
// the VPN status and each group of results as it arrives, and the help text at the bottom.
// The model is a NetworkDiagnosticsPage.
Item {
    id: root

    required property QtObject model
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)

    // A section label, the card of its rows and the gap below; hidden while it has no rows.
    component ResultGroup: ColumnLayout {
        id: group
        required property string name
        required property string title
        required property var rows
        objectName: "netDiag" + name
        Layout.fillWidth: true
        visible: rows.length > 0
        spacing: 0
        DiagnosticsSectionLabel {
            Layout.fillWidth: true
            label: group.title
        }
        DiagnosticsResultCard {
            objectName: "netDiag" + group.name + "Card"
            Layout.fillWidth: true
            results: group.rows
        }
        Item {
            Layout.preferredHeight: 8
        }
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }
    Binding {
        target: field
        property: "text"
        value: root.model.domain
    }

    Flickable {
        id: flick
        objectName: "netDiagScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 0

            CommonCard {
                Layout.fillWidth: true
                implicitHeight: form.implicitHeight + 32
                ColumnLayout {
                    id: form
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        Layout.fillWidth: true
                        text: root.model.texts.testDomain
                        color: root.muted
                        font.pixelSize: 12
                    }
                    TextField {
                        id: field
                        objectName: "netDiagDomain"
                        Layout.fillWidth: true
                        enabled: !root.model.running
                        placeholderText: root.model.texts.domainHint
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                        color: Theme.textPrimaryColor
                        placeholderTextColor: root.muted
                        selectByMouse: true
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 8
                        bottomPadding: 8
                        font.pixelSize: 14
                        background: Rectangle {
                            radius: Theme.radiusSmall
                            color: "transparent"
                            border.width: field.activeFocus ? 2 : 1
                            border.color: field.activeFocus ? Theme.accentColor : Theme.borderColor
                        }
                        onTextEdited: root.model.domain = field.text
                        onAccepted: root.model.runNetworkDiagnostics()
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            id: start
                            objectName: "netDiagStart"
                            enabled: !root.model.running
                            contentItem: Row {
                                spacing: 6
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !root.model.running
                                    icon: "play_arrow"
                                    size: 18
                                    color: Theme.onAccentColor
                                }
                                BusyIndicator {
                                    objectName: "netDiagProgress"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: root.model.running
                                    running: root.model.running
                                    width: 16
                                    height: 16
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.model.running ? root.model.texts.diagnosing
                                                             : root.model.texts.start
                                    color: Theme.onAccentColor
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                }
                            }
                            background: Rectangle {
                                radius: Theme.radiusSmall
                                color: Theme.accentColor
                                opacity: start.enabled ? 1 : 0.6
                            }
                            onClicked: {
                                field.focus = false
                                root.model.runNetworkDiagnostics()
                            }
                        }
                        Button {
                            id: copy
                            objectName: "netDiagCopy"
                            enabled: root.model.canCopy
                            contentItem: Row {
                                spacing: 6
                                opacity: copy.enabled ? 1 : 0.5
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "content_copy"
                                    size: 18
                                    color: Theme.accentColor
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.model.texts.copy
                                    color: Theme.accentColor
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                }
                            }
                            background: Rectangle {
                                radius: Theme.radiusSmall
                                color: "transparent"
                                border.width: 1
                                border.color: Theme.borderColor
                            }
                            onClicked: root.model.copyReport()
                        }
                    }
                }
            }
            Item {
                Layout.preferredHeight: 8
            }

            // The VPN status.
            DiagnosticsSectionLabel {
                Layout.fillWidth: true
                visible: root.model.hasVpnStatus
                label: root.model.texts.vpnStatus
            }
            CommonCard {
                objectName: "netDiagVpn"
                Layout.fillWidth: true
                visible: root.model.hasVpnStatus
                implicitHeight: vpnRow.implicitHeight + 20
                RowLayout {
                    id: vpnRow
                    x: 16
                    y: 10
                    width: parent.width - 32
                    spacing: 12
                    KitIcon {
                        icon: root.model.vpnConnected ? "shield" : "shield_outlined"
                        size: 22
                        color: root.model.vpnConnected ? "#4CAF50" : "#9E9E9E"
                    }
                    Text {
                        objectName: "netDiagVpnText"
                        Layout.fillWidth: true
                        text: root.model.vpnStatusText
                        color: Theme.textPrimaryColor
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }
            Item {
                Layout.preferredHeight: 8
                visible: root.model.hasVpnStatus
            }

            // The result groups, each as soon as it has a row.
            ResultGroup {
                name: "Dns"
                title: root.model.texts.dns
                rows: root.model.dnsRows
            }
            ResultGroup {
                name: "Direct"
                title: root.model.texts.direct
                rows: root.model.directRows
            }
            ResultGroup {
                name: "Proxied"
                title: root.model.texts.proxied
                rows: root.model.proxiedRows
            }

            Rectangle {
                objectName: "netDiagHelp"
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: help.implicitHeight + 24
                radius: 8
                color: Theme.surfaceVariantColor
                Text {
                    id: help
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: root.model.texts.help
                    color: root.muted
                    font.pixelSize: 12
                    lineHeight: 1.6
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
