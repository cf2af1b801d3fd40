import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The logs page's body inside its page scaffold: the log lines with their fixed heights, the
// progress indicator while the heights are measured, the empty note when nothing is left. The
// title bar gets the export button and the search field; a row's level tag adds a keyword chip.
// A list left at its end moves smoothly to the new end when lines come; one scrolled up stays.
// The model is a LogsPageModel.
Item {
    id: root

    required property QtObject model

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    Component {
        id: exportAction
        AppBarIconButton {
            objectName: "logsExport"
            icon: "download_outlined"
            onClicked: root.model.exportLogs()
        }
    }

    onWidthChanged: root.model.setLayoutWidth(width)
    Component.onCompleted: {
        root.model.setLayoutWidth(width)
        // The scaffold is set up once the page is in it; a page closed before then (its model
        // gone) sets nothing up.
        Qt.callLater(() => {
            if (root && root.model)
                root.model.attachScaffold(root, [exportAction])
        })
    }

    KitBusyIndicator {
        objectName: "logsLoading"
        anchors.centerIn: parent
        visible: root.model.loading
        running: visible
    }

    EmptyStateText {
        objectName: "logsEmpty"
        anchors.fill: parent
        anchors.margins: 24
        visible: !root.model.loading && root.model.empty
        text: root.model.texts.empty
    }

    Loader {
        id: listSlot
        anchors.fill: parent
        // The list opens once the heights are known, where it was left (or at its end).
        active: !root.model.loading
        visible: !root.model.empty
        sourceComponent: CachedExtentList {
            id: list
            objectName: "logsList"
            extentModel: root.model.extents
            model: root.model.rows
            reuseItems: true
            ScrollBar.vertical: KitScrollBar { logVariant: true }

            function followEnd() {
                if (!root.visible || !root.model.staysAtEnd()) {
                    list.followPending = false
                    return
                }
                const end = list.maxOffset()
                if (Math.abs(list.contentY - end) < 0.5)
                    return
                list.followPending = false
                toEnd.from = list.contentY
                toEnd.to = end
                toEnd.restart()
            }

            // The keyword chips or a new window size change the room: a list at its end stays
            // there.
            function keepEnd() {
                if (!root.model.staysAtEnd())
                    return
                toEnd.stop()
                list.positionViewAtEnd()
            }
            onHeightChanged: list.keepEnd()
            // New rows may reach the list's own height estimate only after the follow found
            // it still at the old end: the follow then waits for the estimate.
            property bool followPending: false
            onContentHeightChanged: if (list.followPending && !list.moving) list.followEnd()

            NumberAnimation {
                id: toEnd
                target: list
                property: "contentY"
                duration: 200
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                // The end may have moved while it ran (more lines, less room).
                onFinished: if (Math.abs(list.contentY - list.maxOffset()) >= 0.5) list.keepEnd()
            }
            Connections {
                target: root.model
                // After the frame that shows the new rows.
                function onEntriesChanged() {
                    list.followPending = true
                    Qt.callLater(list.followEnd)
                }
            }

            delegate: LogEntryRow {
                required property int index
                width: ListView.view ? ListView.view.width : 0
                height: {
                    const h = root.model.extents.extent(index)
                    return h > 0 ? h : implicitHeight
                }
                dark: Theme.drawsDark
                onLevelTapped: level => root.model.tapLevel(level)
            }
        }
    }
}
