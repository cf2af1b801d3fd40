import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The about page's body: the header (the app's mark, name and version; seven quick taps on it
// turn developer mode on), then the core card and the runtime card. The model is an AboutPage.
Item {
    id: root

    required property QtObject model

    // One label column for both cards, as wide as the longest label (at most 140), so the
    // values keep as much room as the language allows.
    FontMetrics {
        id: labelMetrics
        font.pixelSize: 14
    }
    readonly property real labelWidth: {
        let widest = 0
        const rows = root.model.coreRows.concat(root.model.environmentRows)
        for (const row of rows)
            widest = Math.max(widest, labelMetrics.advanceWidth(row.label))
        return Math.min(140, Math.ceil(widest) + 4)
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    Flickable {
        id: flick
        objectName: "aboutList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: KitScrollBar {}

        Column {
            id: body
            x: 16
            y: 24
            width: flick.width - 32

            // The whole header is one tap target.
            Item {
                id: header
                objectName: root.model.headerKey
                width: body.width
                implicitHeight: headerColumn.implicitHeight
                height: implicitHeight

                Column {
                    id: headerColumn
                    width: parent.width
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: Theme.remapRadius(20)
                        color: Theme.accentColor
                        KitIcon {
                            anchors.centerIn: parent
                            icon: "rocket_launch_rounded"
                            size: 40
                            color: Theme.onAccentColor
                        }
                    }
                    Item { width: 1; height: 16 }
                    Text {
                        objectName: "aboutName"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.model.displayName
                        color: Theme.textPrimaryColor
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                    Item { width: 1; height: 4 }
                    Text {
                        objectName: "aboutVersion"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.model.versionLine
                        color: Theme.textSecondaryColor
                        font.pixelSize: 14
                    }
                }
                MouseArea {
                    objectName: "aboutHeaderArea"
                    anchors.fill: parent
                    onClicked: root.model.tapHeader()
                }
            }

            Item { width: 1; height: 32 }
            AboutSection {
                objectName: "aboutCoreSection"
                width: body.width
                title: root.model.texts.coreTitle
                Repeater {
                    model: root.model.coreRows
                    AboutInfoRow {
                        required property var modelData
                        width: parent ? parent.width : 0
                        icon: modelData.icon
                        label: modelData.label
                        value: modelData.value
                        maxLines: modelData.lines
                        labelWidth: root.labelWidth
                    }
                }
            }
            Item { width: 1; height: 16 }
            AboutSection {
                objectName: "aboutEnvironmentSection"
                width: body.width
                title: root.model.texts.environmentTitle
                Repeater {
                    model: root.model.environmentRows
                    AboutInfoRow {
                        required property var modelData
                        width: parent ? parent.width : 0
                        icon: modelData.icon
                        label: modelData.label
                        value: modelData.value
                        maxLines: modelData.lines
                        labelWidth: root.labelWidth
                    }
                }
            }
        }
    }
}
