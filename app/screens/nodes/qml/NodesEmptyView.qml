import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// What the nodes page shows without groups: the direct-mode notice with its switch back to
// rule mode, the import spinner, the failed load with a retry, or the plain empty text.
Item {
    id: view
    objectName: "nodesEmptyView"

    // NodesEmptyViewModel.
    required property QtObject model

    Component.onCompleted: view.model.refreshTexts()

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width - 48, 420)
        spacing: 12

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.model.state === "direct" || view.model.state === "loadFailed"
            icon: view.model.state === "direct" ? "bolt_outlined" : "error_outline"
            size: 40
            color: view.model.state === "direct" ? Theme.accentColor : Theme.dangerColor
        }
        KitBusyIndicator {
            objectName: "nodesLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.model.state === "loading"
            running: visible
            implicitWidth: 24
            implicitHeight: 24
        }
        Text {
            objectName: "nodesEmptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: view.model.state === "empty" ? 20 : 15
            font.weight: view.model.state === "empty" ? 700 : 400
            color: Theme.textPrimaryColor
            text: (view.model.state === "direct" ? view.model.directTip
                   : view.model.state === "loading" ? view.model.importingText
                   : view.model.state === "loadFailed" ? view.model.failedText
                   : view.model.emptyText)
        }
        Button {
            id: action
            objectName: view.model.state === "direct" ? "nodeDirectSwitchRule" : "nodeLoadRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.model.state === "direct" || view.model.state === "loadFailed"
            readonly property string iconName: view.model.state === "direct" ? "auto_awesome" : "refresh"
            contentItem: Row {
                spacing: 8
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: action.iconName
                    size: 18
                    color: Theme.onAccentColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.state === "direct" ? view.model.switchLabel : view.model.retryLabel
                    font.pixelSize: 14
                    font.weight: 600
                    color: Theme.onAccentColor
                }
            }
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: action.down ? Qt.darker(Theme.accentColor, 1.15) : Theme.accentColor
            }
            leftPadding: 18
            rightPadding: 18
            onClicked: view.model.state === "direct" ? view.model.switchToRule() : view.model.retry()
        }
    }
}
