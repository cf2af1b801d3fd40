import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The per-app routing page over an AppRoutingPageModel: the mode strip outside rule mode, then
// either the rules (one AppRoutingRuleRow each, 88 px free below the last, a floating "+") or
// the empty state.
Item {
    id: page
    objectName: "appRoutingPage"

    required property QtObject model
    // Space the shell's floating bar takes at the bottom.
    property real bottomInset: 0

    // The page paints the page background itself where no scaffold does.
    property bool paintsBackground: false

    implicitWidth: 400
    implicitHeight: 600

    Rectangle {
        anchors.fill: parent
        visible: page.paintsBackground
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    AppRoutingModeWarning {
        id: warning
        visible: page.model.showModeWarning
        width: page.width
        height: (page.model.showModeWarning) ? implicitHeight : 0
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
        delegate: AppRoutingRuleRow {
            required property string process
            required label
            required target
            required targetGone
            objectName: "appRoutingRow_" + process
            width: ListView.view ? ListView.view.width : page.width
            processName: process
            onPicked: page.model.pick(process)
            onDeleted: page.model.remove(process)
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
}
