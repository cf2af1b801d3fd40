import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The connections page's body: a spinner until the core first answered; then the tab switch
// and the filter above the list (only the empty text while the active tab has nothing). The
// title bar gets the clear-all action, which asks before every connection is closed. The
// model is a ConnectionsPage; the list is a ListView over its row model.
Item {
    id: root

    required property QtObject model

    Component {
        id: clearAllAction
        AppBarIconButton {
            objectName: "connectionsClearAll"
            icon: "clear_all"
            label: root.model.texts.clearAll
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.text: root.model.texts.clearAll
            ToolTip.delay: 600
            onClicked: root.model.resetConnections()
        }
    }

    // The scaffold is set up once the page is in it; a page closed before then (its model gone)
    // sets nothing up.
    Component.onCompleted: Qt.callLater(() => {
        if (root && root.model)
            root.model.attachScaffold(root, [clearAllAction])
    })

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    // The field shows the filter the page holds, except while the user types in it.
    Binding {
        target: field
        property: "text"
        value: root.model.filter
        when: !field.activeFocus
        restoreMode: Binding.RestoreNone
    }

    KitBusyIndicator {
        objectName: "connectionsLoading"
        anchors.centerIn: parent
        visible: root.model.loading
        running: visible
    }

    Text {
        objectName: "connectionsEmpty"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !root.model.loading && (!root.model.headerShown || root.model.rowCount === 0)
        text: root.model.texts.empty
        color: Theme.textSecondaryColor
        font.pixelSize: 14
    }

    Item {
        anchors.fill: parent
        visible: !root.model.loading && root.model.headerShown

        // The tabs and the filter side by side; the filter goes under the tabs when its hint
        // would not fit beside them.
        Flow {
            id: header
            objectName: "connectionsHeader"
            x: 16
            y: 8
            width: parent.width - 32
            spacing: 8

            Rectangle {
                id: tabs
                objectName: "connectionsTabs"
                implicitWidth: tabRow.implicitWidth + 4
                implicitHeight: 36
                radius: Theme.remapRadius(12)
                color: "transparent"
                border.width: 1
                border.color: Theme.borderColor
                Row {
                    id: tabRow
                    x: 2
                    y: 2
                    Repeater {
                        model: [root.model.texts.active, root.model.texts.recent]
                        Rectangle {
                            required property string modelData
                            required property int index
                            readonly property bool chosen: root.model.tab === index
                            objectName: "connectionsTab" + index
                            width: Math.max(64, label.implicitWidth + 24)
                            height: 32
                            radius: Theme.remapRadius(12) - 2
                            color: chosen ? Theme.accentColor : "transparent"
                            Text {
                                id: label
                                anchors.centerIn: parent
                                text: modelData
                                color: parent.chosen ? Theme.onAccentColor : Theme.textPrimaryColor
                                font.pixelSize: 13
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.model.tab = index
                            }
                        }
                    }
                }
            }

            TextField {
                id: field
                objectName: "connectionsFilter"
                readonly property real besideWidth: header.width - tabs.width - header.spacing
                width: besideWidth >= hintWidth.advanceWidth + leftPadding + 10 + 4 ? besideWidth
                                                                                    : header.width
                implicitHeight: 36
                leftPadding: 34
                rightPadding: clear.visible ? 34 : 10
                placeholderText: root.model.texts.filterHint
                placeholderTextColor: Theme.textSecondaryColor
                color: Theme.textPrimaryColor
                font.pixelSize: 13
                selectByMouse: true
                background: Rectangle {
                    radius: Theme.remapRadius(12)
                    color: "transparent"
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? Theme.accentColor : Theme.borderColor
                }
                onTextEdited: root.model.setFilterText(text)
                TextMetrics {
                    id: hintWidth
                    font: field.font
                    text: field.placeholderText
                }
                KitIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    size: 18
                    color: Theme.textSecondaryColor
                }
                KitIcon {
                    id: clear
                    objectName: "connectionsFilterClear"
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.filter.length > 0
                    icon: "clear"
                    size: 18
                    color: Theme.textSecondaryColor
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -6
                        onClicked: {
                            field.clear()
                            root.model.setFilterText("")
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "connectionsList"
            anchors.top: header.bottom
            anchors.topMargin: 4
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: root.model.rowCount > 0
            clip: true
            topMargin: 8
            bottomMargin: 8
            model: root.model.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar {}
            delegate: ConnectionRow {
                width: ListView.view.width
                swipeable: root.model.swipeEnabled
                onCloseRequested: (id) => root.model.closeConnection(id)
                onProcessTapped: (name) => root.model.copyProcessName(name)
            }
        }
    }
}
