import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Nodes

// Four compact icon buttons whose tooltips are their labels: the proxy-chain page, the latency
// test of the group being tested, the subscription's re-download (a ring while any import runs,
// presses ignored then) and the node lists' sort and filter menu.
Row {
    id: row
    objectName: "homeQuickActions"

    // HomeQuickActionsModel.
    required property QtObject model

    spacing: 0
    Component.onCompleted: row.model.refreshTexts()

    component QuickButton: ToolButton {
        id: button
        property string iconName
        property string label
        padding: 4
        implicitWidth: 36
        implicitHeight: 36
        ToolTip.visible: hovered
        ToolTip.text: label
        ToolTip.delay: 500
        Accessible.name: label
        background: IconButtonWash {}
        contentItem: KitIcon {
            icon: button.iconName
            size: 20
            color: (Theme.revision, Theme.textPrimaryColor)
            opacity: button.enabled ? 1 : 0.5
        }
    }

    QuickButton {
        objectName: "quickProxyChain"
        iconName: "link"
        label: row.model.proxyChainLabel
        onClicked: row.model.openProxyChain()
    }
    QuickButton {
        objectName: "quickTestLatency"
        iconName: "network_check"
        label: row.model.testLatencyLabel
        onClicked: row.model.testLatency()
    }
    ToolButton {
        id: update
        objectName: "quickUpdateNodes"
        padding: 4
        implicitWidth: 36
        implicitHeight: 36
        enabled: !row.model.updating
        ToolTip.visible: hovered
        ToolTip.text: row.model.updateNodesLabel
        ToolTip.delay: 500
        Accessible.name: row.model.updateNodesLabel
        background: IconButtonWash {}
        contentItem: Item {
            implicitWidth: 20
            implicitHeight: 20
            KitIcon {
                anchors.centerIn: parent
                visible: !row.model.updating
                icon: "refresh"
                size: 20
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            NodeDelaySpinner {
                objectName: "quickUpdateRing"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: row.model.updating
                running: row.model.updating
                stroke: 2
                color: (Theme.revision, Theme.accentColor)
            }
        }
        onClicked: row.model.updateNodes()
    }
    NodeListOptionsMenu {
        visible: row.model.listOptions !== null
        model: row.model.listOptions
    }
}
