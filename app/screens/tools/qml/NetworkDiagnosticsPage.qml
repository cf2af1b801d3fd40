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
        ScrollBar.vertical: KitScrollBar {}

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
                    FormTextField {
                        id: field
                        objectName: "netDiagDomain"
                        Layout.fillWidth: true
                        label: root.model.texts.testDomain
                        hint: root.model.texts.domainHint
                        input.placeholderTextColor: field.secondaryColor
                        sidePadding: 12
                        inputEnabled: !root.model.running
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                        onAccepted: root.model.runNetworkDiagnostics()
                    }
                    Connections {
                        target: field.input
                        function onTextEdited() { root.model.domain = field.text }
                    }
                    // The buttons side by side, or one a line where they do not fit.
                    GridLayout {
                        readonly property bool narrow:
                            width < start.implicitWidth + copy.implicitWidth + columnSpacing
                        Layout.fillWidth: true
                        columns: narrow ? 1 : 2
                        columnSpacing: 8
                        rowSpacing: 8
                        FilledActionButton {
                            id: start
                            objectName: "netDiagStart"
                            Layout.fillWidth: true
                            label: root.model.running ? root.model.texts.diagnosing
                                                      : root.model.texts.start
                            busy: root.model.running
                            action: root.model.running ? null : function() {
                                field.input.focus = false
                                root.model.runNetworkDiagnostics()
                            }
                        }
                        DialogButton {
                            id: copy
                            objectName: "netDiagCopy"
                            Layout.fillWidth: parent.narrow
                            Layout.preferredHeight: start.implicitHeight
                            enabled: root.model.canCopy
                            opacity: enabled ? 1 : 0.5
                            text: root.model.texts.copy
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
                        color: root.model.vpnConnected ? "#4CAF50"
                                                       : Theme.drawsDark ? "#9E9E9E" : "#737373"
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
