import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The per-app routing page over an AppRoutingPageModel: the mode strip outside rule mode, then
// either the rules (one row each, 88 px free below the last, a floating "+") or the empty state.
Item {
    id: page
    objectName: "appRoutingPage"

    required property QtObject model
    // The row of one rule; it reads the loader it sits in (process, title, subtitle,
    // targetGone, and the page's model).
    property Component ruleRow: defaultRuleRow
    // Space the shell's floating bar takes at the bottom.
    property real bottomInset: 0

    // The page paints the page background itself where no scaffold does.
    property bool paintsBackground: false

    implicitWidth: 400
    implicitHeight: 600

    Rectangle {
        anchors.fill: parent
        visible: page.paintsBackground
        color: (Theme.revision, Theme.pageBackgroundColor)
    }

    AppRoutingModeWarning {
        id: warning
        visible: page.model.showModeWarning
        width: page.width
        height: visible ? implicitHeight : 0
        text: page.model.modeWarningText
        icon: page.model.warningIcon
        onTapped: page.model.switchToRuleMode()
    }

    ListView {
        id: list
        objectName: "appRoutingList"
        anchors.top: warning.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: page.model.hasRules
        clip: true
        model: page.model.rules
        boundsBehavior: Flickable.StopAtBounds
        footer: Item { width: 1; height: 88 + page.bottomInset }
        delegate: Loader {
            required property int index
            required property string process
            required property string title
            required property string subtitle
            required property bool targetGone
            readonly property QtObject pageModel: page.model
            objectName: "appRoutingRow_" + process
            width: ListView.view ? ListView.view.width : page.width
            sourceComponent: page.ruleRow
        }
    }

    RoutingEmptyState {
        objectName: "appRoutingEmpty"
        visible: !page.model.hasRules
        anchors.top: warning.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onAdd: page.model.add()
    }

    // The floating "+", only with rules.
    Rectangle {
        id: fab
        objectName: "appRoutingAdd"
        visible: page.model.hasRules
        width: 56
        height: 56
        radius: (Theme.revision, Theme.remapRadius(16))
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + page.bottomInset
        color: (Theme.revision, Theme.accentColor)
        KitIcon {
            anchors.centerIn: parent
            icon: page.model.addIcon
            size: 24
            color: (Theme.revision, Theme.onAccentColor)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: page.model.add()
        }
    }

    Component {
        id: defaultRuleRow
        Item {
            id: row
            readonly property Item host: parent
            implicitHeight: Math.max(56, textColumn.implicitHeight + 20)
            height: implicitHeight

            MouseArea {
                objectName: "appRoutingRowTap"
                anchors.fill: parent
                onClicked: row.host.pageModel.pick(row.host.process)
            }
            KitIcon {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                icon: row.host.pageModel.appIcon
                size: 24
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            Column {
                id: textColumn
                x: 16 + 24 + 16
                width: row.width - x - 56
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "appRoutingRowTitle"
                    width: parent.width
                    text: row.host.title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: (Theme.revision, Theme.textPrimaryColor)
                    font.pixelSize: 15
                }
                Text {
                    objectName: "appRoutingRowSubtitle"
                    width: parent.width
                    text: row.host.subtitle
                    wrapMode: Text.Wrap
                    maximumLineCount: row.host.targetGone ? 4 : 2
                    elide: Text.ElideRight
                    color: row.host.targetGone ? (Theme.revision, Theme.dangerColor)
                                               : (Theme.revision, Theme.textSecondaryColor)
                    font.pixelSize: 13
                }
            }
            AppBarIconButton {
                objectName: "appRoutingRowDelete"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: row.host.pageModel.deleteIcon
                colour: (Theme.revision, Theme.textSecondaryColor)
                onClicked: row.host.pageModel.remove(row.host.process)
            }
        }
    }
}
