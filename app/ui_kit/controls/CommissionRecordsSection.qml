import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The commission records of the invite page: progress while the first page loads, the empty
// state when none came back, else the rows and, while more pages exist, the Load More footer
// (progress in its place while the next page loads). The account screen gives the row view.
Item {
    id: section

    // CommissionRecordsSection
    required property QtObject model
    // One record's row; it gets `record` (the row map).
    property Component rowDelegate: defaultRow
    property bool dark: Theme.drawsDark

    readonly property var historyIcon: (Theme.revision, Theme.icon("history"))
    readonly property var expandIcon: (Theme.revision, Theme.icon("expand_more"))

    Component {
        id: defaultRow
        Item {
            property var record
            width: ListView.view ? ListView.view.width : 320
            height: 56
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: record ? record.tradeNo : ""
                color: Theme.textPrimaryColor
                font.pixelSize: 14
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: record ? Number(record.amount).toFixed(2) : ""
                color: Theme.textPrimaryColor
                font.pixelSize: 14
            }
        }
    }

    KitBusyIndicator {
        objectName: "commissionProgress"
        anchors.centerIn: parent
        visible: section.model.body === "progress"
        running: visible
    }

    Column {
        objectName: "commissionEmpty"
        anchors.centerIn: parent
        visible: section.model.body === "empty"
        padding: 24
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: section.historyIcon.glyph !== undefined ? section.historyIcon.glyph : ""
            font.family: section.historyIcon.family !== undefined ? section.historyIcon.family : ""
            font.pixelSize: 48
            color: Controls.alpha(Theme.textSecondaryColor, 128)
        }
        Text {
            objectName: "commissionEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: section.model.emptyText
            font.pixelSize: 14
            color: Theme.textSecondaryColor
        }
    }

    ListView {
        id: list
        objectName: "commissionRows"
        anchors.fill: parent
        visible: section.model.body === "rows"
        model: section.model.body === "rows" ? section.model.rows : []
        delegate: Loader {
            width: list.width
            sourceComponent: section.rowDelegate
            onLoaded: item.record = modelData
        }
        footer: Item {
            width: list.width
            height: section.model.footer === "none" ? 0 : 4 + 40 + 16
            visible: section.model.footer !== "none"
            Button {
                objectName: "commissionLoadMore"
                flat: true
                palette.buttonText: Theme.accentColor
                visible: section.model.footer === "loadMore"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                text: (section.expandIcon.glyph !== undefined ? section.expandIcon.glyph + "  " : "")
                      + section.model.loadMoreText
                onClicked: section.model.loadMore()
            }
            KitBusyIndicator {
                objectName: "commissionMoreProgress"
                visible: section.model.footer === "progress"
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                width: 32
                height: 32
            }
        }
    }
}
