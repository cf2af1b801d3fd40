import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The unlock check page's body: the start button, a divider, then either the need-connect text
// or one row per service (title, note, region and status chip, or a small spinner while its
// check runs) and the footer. The model is an UnlockCheckPage.
Item {
    id: root

    required property QtObject model
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)

    function chipColor(status) {
        switch (status) {
        // On a dark page the green in a lighter tone, to read on its chip.
        case "available": return Theme.drawsDark ? "#66BB6A" : "#4CAF50"
        case "partial": return "#FF9800"
        case "unavailable": return Theme.dangerColor
        default: return root.muted
        }
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Button {
            id: start
            objectName: "unlockCheckStart"
            Layout.fillWidth: true
            enabled: !root.model.running
            implicitHeight: 44
            contentItem: Text {
                text: root.model.buttonText
                color: Theme.onAccentColor
                font.pixelSize: 15
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            background: Rectangle {
                radius: Theme.radiusMedium
                color: Theme.accentColor
                opacity: start.enabled ? 1 : 0.5
            }
            onClicked: root.model.runUnlockChecks()
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.dividerColor
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "unlockCheckNeedConnect"
                anchors.centerIn: parent
                width: parent.width
                visible: root.model.needConnect
                text: root.model.texts.needConnect
                color: Theme.textPrimaryColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }

            ListView {
                id: list
                objectName: "unlockCheckList"
                anchors.fill: parent
                visible: !root.model.needConnect
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.model.rows
                ScrollBar.vertical: KitScrollBar {}
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "unlockRow" + index
                    // Clear of the scroll bar.
                    width: ListView.view.width - 12
                    implicitHeight: Math.max(56, lines.implicitHeight + 20)

                    ColumnLayout {
                        id: lines
                        anchors.left: parent.left
                        anchors.right: trailing.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.label
                            color: Theme.textPrimaryColor
                            font.pixelSize: 15
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "unlockRowNote"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.modelData.note
                            color: root.muted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }

                    RowLayout {
                        id: trailing
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            visible: text.length > 0
                            text: row.modelData.region
                            color: Theme.textPrimaryColor
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                        KitBusyIndicator {
                            objectName: "unlockRowProgress"
                            visible: row.modelData.status === "checking"
                            running: visible
                            implicitWidth: 14
                            implicitHeight: 14
                            padding: 0
                            contentItem: Item {
                                implicitWidth: 14
                                implicitHeight: 14
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 7
                                    color: "transparent"
                                    border.width: 2
                                    border.color: Theme.textPrimaryColor
                                    opacity: 0.35
                                }
                                Rectangle {
                                    width: 6
                                    height: 2
                                    radius: 1
                                    x: 4
                                    y: 0
                                    color: Theme.textPrimaryColor
                                }
                                RotationAnimator on rotation {
                                    from: 0
                                    to: 360
                                    duration: 900
                                    loops: Animation.Infinite
                                    running: row.modelData.status === "checking"
                                }
                            }
                        }
                        Rectangle {
                            objectName: "unlockRowChip"
                            visible: row.modelData.status !== "checking"
                            readonly property color tone: root.chipColor(row.modelData.status)
                            implicitWidth: chipText.implicitWidth + 20
                            implicitHeight: chipText.implicitHeight + 8
                            radius: (Theme.revision, Theme.remapRadius(12))
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: row.modelData.statusText
                                // The tone moved as far as it must to read on its own tint.
                                color: (Theme.revision, Theme.readableOn(parent.tone,
                                        Qt.tint(Theme.pageColor(Theme.pageBackgroundColor), parent.color)))
                                font.pixelSize: 12
                                font.weight: 600
                            }
                        }
                    }

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.dividerColor
                        visible: row.index < list.count - 1
                    }
                }
                footer: Text {
                    width: ListView.view ? ListView.view.width - 12 : 0
                    topPadding: 12
                    bottomPadding: 8
                    text: root.model.texts.footer
                    color: root.muted
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
