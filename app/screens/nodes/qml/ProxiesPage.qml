import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The nodes page: a scrollable row of group tabs over one node grid per group (each kept while
// its tab is off screen); when the row is wider than the page a button at its end opens the
// group picker. Without groups the page is the empty view.
Item {
    id: page
    objectName: "proxiesPage"

    // ProxiesPageModel.
    required property QtObject model
    // NodeCardServices for the grids' node cards.
    property QtObject cardServices: null
    // The grid's cell (see NodeCardGrid.card); none: the grid's own.
    property Component card: null

    Component.onCompleted: page.model.refreshTexts()

    function openGroupPicker() {
        picker.open();
    }

    Loader {
        anchors.fill: parent
        active: !page.model.hasGroups
        sourceComponent: NodesEmptyView { model: page.model.emptyView }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: page.model.hasGroups
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            ListView {
                id: tabRow
                objectName: "groupTabRow"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16 + (page.model.tabRowOverflows ? 16 : 0)
                orientation: ListView.Horizontal
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: page.model.groupNames
                currentIndex: page.model.currentIndex
                onContentWidthChanged: page.updateOverflow()
                onWidthChanged: page.updateOverflow()
                delegate: Item {
                    id: tab
                    required property int index
                    required property string modelData
                    readonly property bool current: tab.index === page.model.currentIndex
                    objectName: "groupTab-" + tab.modelData
                    width: tabLabel.implicitWidth + 24
                    height: tabRow.height
                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        text: tab.modelData
                        font.pixelSize: 14
                        font.weight: tab.current ? 700 : 500
                        color: tab.current ? Theme.accentColor : Theme.textSecondaryColor
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: tabLabel.implicitWidth
                        height: 3
                        radius: 1.5
                        visible: tab.current
                        color: Theme.accentColor
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.model.selectTab(tab.index)
                    }
                }
            }
            Rectangle {
                // The fade behind the overflow button.
                visible: page.model.tabRowOverflows
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 72
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Controls.alpha(Theme.pageBackgroundColor, 0) }
                    GradientStop { position: 0.5; color: Theme.pageBackgroundColor }
                }
            }
            AppBarIconButton {
                objectName: "groupPickerButton"
                visible: page.model.tabRowOverflows
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: page.model.overflowIcon
                colour: Theme.textSecondaryColor
                onClicked: page.openGroupPicker()
            }
        }

        StackLayout {
            id: pages
            objectName: "groupPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: Math.max(0, page.model.currentIndex)
            Repeater {
                model: page.model.groupNames
                delegate: NodeCardGrid {
                    id: groupGrid
                    required property int index
                    objectName: "groupPage-" + groupGrid.index
                    gridModel: page.model.gridAt(groupGrid.index)
                    services: page.cardServices
                    card: page.card ? page.card : groupGrid.plainCard
                }
            }
        }
    }

    function updateOverflow() {
        page.model.tabRowOverflows = tabRow.contentWidth > tabRow.width + 0.5
                                     && page.model.hasGroups;
    }

    Connections {
        target: page.model
        function onAnimateToIndex(index, durationMs) {
            const tab = tabRow.itemAtIndex(index);
            if (!tab) {
                tabRow.positionViewAtIndex(index, ListView.Contain);
                return;
            }
            // The chosen tab slides into the middle of the row, as far as the row scrolls.
            const most = Math.max(0, tabRow.contentWidth - tabRow.width);
            tabSlide.to = Math.max(0, Math.min(most, tab.x - (tabRow.width - tab.width) / 2));
            tabSlide.duration = durationMs;
            tabSlide.restart();
        }
    }

    NumberAnimation {
        id: tabSlide
        target: tabRow
        property: "contentX"
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.25, 0.1, 0.25, 1.0, 1.0, 1.0]
    }

    GroupPickerSheet {
        id: picker
        model: page.model
    }
}
