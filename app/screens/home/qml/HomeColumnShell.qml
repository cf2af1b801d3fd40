import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The home shell until the skins bring their own: every slot in one scrolling column, the
// header items first, then the connect section, the controls and the plan card.
Flickable {
    id: shell
    objectName: "homeColumnShell"

    required property QtObject slots

    readonly property real columnWidth: Math.min(width - 32, 520)

    contentWidth: width
    contentHeight: column.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {
        visible: shell.contentHeight > shell.height
    }

    Column {
        id: column
        width: shell.width
        spacing: 0

        Repeater {
            model: (shell.slots.headerItems || []).filter(entry => entry && entry.component)
            delegate: Item {
                required property var modelData
                readonly property real inset: modelData.inset ? 10 : 0
                width: column.width
                height: loaded.item && loaded.item.visible ? loaded.height + (modelData.inset ? 8 : 0) : 0
                Loader {
                    id: loaded
                    x: parent.inset
                    y: modelData.inset ? 8 : 0
                    width: parent.width - 2 * parent.inset
                    sourceComponent: modelData.component
                }
            }
        }

        Item { width: 1; height: 16 }

        Loader {
            objectName: "homeOrbBlock"
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.columnWidth
            sourceComponent: shell.slots.orbBlock
        }

        Repeater {
            model: (shell.slots.controls || []).filter(component => !!component)
            delegate: Item {
                required property var modelData
                anchors.horizontalCenter: parent.horizontalCenter
                width: shell.columnWidth
                height: control.item && control.item.visible ? control.height + 10 : 0
                Loader {
                    id: control
                    y: 10
                    width: parent.width
                    sourceComponent: modelData
                }
            }
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: shell.columnWidth
            height: plan.item ? plan.height + 12 : 0
            Loader {
                id: plan
                y: 12
                width: parent.width
                sourceComponent: shell.slots.myPlanCard
            }
        }
    }
}
