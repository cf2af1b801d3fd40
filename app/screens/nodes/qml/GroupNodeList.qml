import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Nodes

// One group's nodes in sections, with the route selector, the search field and, for more than
// one group, a strip of group tabs above them. Without groups: the empty view.
Item {
    id: list
    objectName: "groupNodeList"

    // GroupNodeListModel.
    required property QtObject model
    // The palette's colours (the skin's node views pass theirs).
    property color surfaceColor: Theme.cardColor
    property color borderColor: Theme.borderColor
    property color accentColor: Theme.accentColor
    property color inkOnAccent: Theme.onAccentColor
    property color textPrimary: Theme.textPrimaryColor
    property color textSecondary: Theme.textSecondaryColor
    property color textTertiary: Controls.alpha(Theme.textSecondaryColor, 170)
    // What the route selector row on top shows (it shows only when node lines exist): whether
    // they exist and the chosen line's name (empty for the default route); a tap asks for the
    // line picker.
    property bool hasNodeLines: false
    property string chosenLine
    signal openNodeLinePicker()
    // The row on top; the kit's route selector row by default, none: left out.
    property Component routeSelector: routeRow
    // The node row, used as the list's delegate for node rows: it is given the row's roles as
    // required properties (index, name, type, now, key, favorite, delay) and the list through
    // `ListView.view.nodeList`; none: the list's plain row.
    property Component tile: null
    // NodeCardServices: node rows are node tiles; none: the list's plain row.
    property QtObject services: null

    Component.onCompleted: list.model.refreshTexts()

    Loader {
        anchors.fill: parent
        active: !list.model.hasGroups
        sourceComponent: NodesEmptyView { model: list.model.emptyView }
    }

    Component {
        id: routeRow
        RouteSelectorRow {
            hasLines: list.hasNodeLines
            chosenLine: list.chosenLine
            onTapped: list.openNodeLinePicker()
        }
    }

    Column {
        id: head
        visible: list.model.hasGroups
        width: parent.width

        Loader {
            width: parent.width
            active: list.routeSelector !== null
            sourceComponent: list.routeSelector
        }

        Item {
            width: parent.width
            height: field.height + 16
            TextField {
                id: field
                objectName: "nodeSearchField"
                x: 16
                y: 10
                width: parent.width - 32
                text: list.model.query
                placeholderText: list.model.searchHint
                placeholderTextColor: list.textTertiary
                color: list.textPrimary
                font.pixelSize: 15
                leftPadding: 38
                rightPadding: list.model.query.length > 0 ? 38 : 12
                topPadding: 12
                bottomPadding: 12
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: list.model.setQuery(text)
                background: Rectangle {
                    radius: 12
                    color: list.surfaceColor
                    border.width: 1
                    border.color: field.activeFocus ? Controls.alpha(list.accentColor, 153)
                                                    : list.borderColor
                }
                KitIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    size: 18
                    color: list.textSecondary
                }
                Item {
                    objectName: "nodeSearchClear"
                    visible: list.model.query.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "close"
                        size: 18
                        color: list.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: list.model.clearQuery()
                    }
                }
            }
        }

        ListView {
            id: tabs
            objectName: "groupTabs"
            visible: list.model.showTabs
            width: parent.width
            height: (list.model.showTabs) ? 40 : 0
            leftMargin: 16
            rightMargin: 16
            topMargin: 4
            bottomMargin: 4
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: list.model.groupNames
            delegate: Rectangle {
                id: pill
                required property string modelData
                readonly property bool current: pill.modelData === list.model.currentGroupName
                objectName: "groupTab-" + pill.modelData
                height: 32
                width: pillText.implicitWidth + 28
                radius: 16
                color: pillTap.pressed ? Controls.alpha(list.accentColor, 89)
                                       : (pill.current ? list.accentColor : list.surfaceColor)
                border.width: 1
                border.color: pill.current ? list.accentColor : list.borderColor
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: pill.modelData
                    font.pixelSize: 13
                    font.weight: pill.current ? 700 : 500
                    color: pill.current ? list.inkOnAccent : list.textSecondary
                }
                MouseArea {
                    id: pillTap
                    anchors.fill: parent
                    onClicked: list.model.selectGroup(pill.modelData)
                }
            }
        }
    }

    Text {
        objectName: "noMatchingNodes"
        visible: list.model.noMatch
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: list.model.noMatchText
        font.pixelSize: 14
        color: list.textSecondary
    }

    ListView {
        id: rows
        objectName: "nodeRows"
        readonly property QtObject nodeList: list
        visible: list.model.hasGroups && !list.model.noMatch
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        leftMargin: 16
        rightMargin: 16
        topMargin: 6
        bottomMargin: 24
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: list.model.rows
        ScrollBar.vertical: KitScrollBar {
            visible: rows.contentHeight + rows.topMargin + rows.bottomMargin > rows.height
        }
        delegate: Loader {
            id: row
            required property int index
            required property string name
            required property string type
            required property string now
            required property string key
            required property bool header
            required property string title
            required property bool favorite
            required property var delay
            width: ListView.view.width - 32
            sourceComponent: row.header ? headerRow
                                        : (list.tile ? list.tile : (list.services ? tileRow : plainRow))
        }
    }

    Component {
        id: headerRow
        Text {
            id: headerText
            objectName: "sectionHeader"
            readonly property var cell: parent
            topPadding: 12
            bottomPadding: 8
            leftPadding: 6
            rightPadding: 6
            text: headerText.cell ? headerText.cell.title : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: 600
            color: list.textSecondary
        }
    }

    Component {
        id: tileRow
        Item {
            id: tileItem
            objectName: "n-" + list.model.currentGroupName + "-" + (tileItem.cell ? tileItem.cell.name : "")
            // The row's Loader, with the row's roles.
            readonly property var cell: parent
            height: nodeTile.implicitHeight + (list.model.compact ? 6 : 10)
            NodeTile {
                id: nodeTile
                width: parent.width
                services: list.services
                groupName: list.model.currentGroupName
                groupType: list.model.groupType
                nodeName: tileItem.cell ? tileItem.cell.name : ""
                nodeType: tileItem.cell ? tileItem.cell.type : ""
                testUrl: list.model.testUrl
                compact: list.model.compact
                accentColor: list.accentColor
            }
        }
    }

    Component {
        id: plainRow
        Item {
            id: plain
            objectName: "n-" + list.model.currentGroupName + "-" + (plain.cell ? plain.cell.name : "")
            // The row's Loader, with the row's roles.
            readonly property var cell: parent
            readonly property var shownDelay: plain.cell ? plain.cell.delay : undefined
            height: 52 + (list.model.compact ? 6 : 10)
            Rectangle {
                width: parent.width
                height: 52
                radius: list.model.compact ? 16 : 20
                color: list.surfaceColor
                border.width: 1
                border.color: list.borderColor
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: delayText.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: plain.cell ? (plain.cell.favorite ? "★ " : "") + plain.cell.name : ""
                    elide: Text.ElideRight
                    font.pixelSize: list.model.compact ? 14 : 15
                    font.weight: 700
                    color: list.textPrimary
                }
                Text {
                    id: delayText
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: plain.shownDelay === undefined || plain.shownDelay === null ? ""
                          : (plain.shownDelay > 0 ? plain.shownDelay + " ms"
                                                  : (plain.shownDelay === 0 ? "…" : "—"))
                    font.pixelSize: 12
                    color: list.textSecondary
                }
            }
        }
    }
}
