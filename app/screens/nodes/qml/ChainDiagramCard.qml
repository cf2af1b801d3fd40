import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Vusk.UiKit

// The current chain as a path: device → entry → exit → internet. The connectors are drawn in the
// primary colour when the chain is complete, else faintly in the outline colour. The title row
// renames the chain; the delete button shows unless this is a single empty chain.
Rectangle {
    id: root
    objectName: "chainDiagramCard"

    required property QtObject model
    readonly property var texts: model.texts
    signal openPicker(bool isEntry)

    readonly property color connectorColor: root.model.complete
        ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.8)
        : Qt.rgba(Theme.borderColor.r, Theme.borderColor.g, Theme.borderColor.b, 0.4)

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 28
    radius: Theme.remapRadius(16)
    color: Theme.cardColor
    border.width: 1
    border.color: Theme.borderColor

    component Connector: Shape {
        objectName: "chainConnector"
        Layout.leftMargin: 17
        implicitWidth: 4
        implicitHeight: 22
        ShapePath {
            strokeColor: root.connectorColor
            strokeWidth: 2
            capStyle: ShapePath.RoundCap
            fillColor: "transparent"
            startX: 2; startY: 2
            PathLine { x: 2; y: 20 }
        }
    }

    component EndRow: RowLayout {
        id: endRow
        property string badge
        property string title
        property string subtitle
        spacing: 10
        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: Theme.remapRadius(8)
            color: Theme.surfaceVariantColor
            Text {
                anchors.centerIn: parent
                text: endRow.badge
                font.pixelSize: 18
                // A colour emoji keeps its own colours; without a colour emoji font the glyph
                // is drawn in this colour, which reads on the badge.
                color: Theme.textPrimaryColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: endRow.title
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.textPrimaryColor
            }
            Text {
                Layout.fillWidth: true
                text: endRow.subtitle
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.textSecondaryColor
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Item {
                objectName: "chainTitleRow"
                Layout.fillWidth: true
                implicitHeight: Math.max(36, titleText.implicitHeight)
                RowLayout {
                    anchors.fill: parent
                    spacing: 6
                    Text {
                        id: titleText
                        objectName: "chainTitle"
                        Layout.fillWidth: implicitWidth > parent.width - 24
                        text: root.model.chainTitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: Theme.textPrimaryColor
                    }
                    KitIcon { icon: "edit_outlined"; size: 16; color: Theme.textSecondaryColor }
                    Item { Layout.fillWidth: true }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.renameChain()
                }
            }
            ToolButton {
                objectName: "chain-delete"
                visible: root.model.showDelete
                implicitWidth: 36
                implicitHeight: 36
                ToolTip.visible: hovered
                ToolTip.text: root.texts.deleteChain
                background: null
                contentItem: KitIcon { icon: "delete_outline"; size: 20; color: Theme.dangerColor }
                onClicked: root.model.deleteChain()
            }
        }
        EndRow {
            objectName: "chainDeviceRow"
            Layout.fillWidth: true
            badge: "📱"
            title: root.texts.yourDevice
            subtitle: root.texts.localTraffic
        }
        Connector {}
        ChainSlotRow {
            Layout.fillWidth: true
            isEntry: true
            node: root.model.entry
            emptyText: root.texts.tapToSelectEntry
            onOpenPicker: root.openPicker(true)
            onClearRequested: root.model.clearEntry()
        }
        Connector {}
        ChainSlotRow {
            Layout.fillWidth: true
            isEntry: false
            node: root.model.exit
            emptyText: root.texts.tapToSelectExit
            onOpenPicker: root.openPicker(false)
            onClearRequested: root.model.clearExit()
        }
        Connector {}
        EndRow {
            objectName: "chainInternetRow"
            Layout.fillWidth: true
            badge: "🌐"
            title: root.texts.internet
            subtitle: root.texts.targetSite
        }
    }
}
