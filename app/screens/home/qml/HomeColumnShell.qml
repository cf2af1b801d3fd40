import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The home shell until the skins bring their own: every slot in one scrolling column, the
// header items at the top, then the connect section, the controls and the plan card, centred
// in the room left while they fit.
Flickable {
    id: shell
    objectName: "homeColumnShell"

    required property QtObject slots

    readonly property real columnWidth: Math.min(width - 32, 520)
    // The mode and TUN controls keep to about the mode bar's width.
    readonly property real controlsWidth: Math.min(columnWidth, 360)
    // Room above and below the dashboard (the connect button's glow reaches beyond it).
    readonly property real margin: 24

    contentWidth: width
    contentHeight: column.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {
        visible: shell.contentHeight > shell.height
    }

    Column {
        id: column
        width: shell.width

        Column {
            id: header
            width: parent.width

            Repeater {
                model: (shell.slots.headerItems || []).filter(entry => entry && entry.component)
                delegate: Item {
                    required property var modelData
                    readonly property real inset: modelData.inset ? 10 : 0
                    width: header.width
                    height: loaded.item && loaded.item.visible
                            ? loaded.height + (modelData.inset ? 8 : 0) : 0
                    Loader {
                        id: loaded
                        x: parent.inset
                        y: modelData.inset ? 8 : 0
                        width: parent.width - 2 * parent.inset
                        sourceComponent: modelData.component
                    }
                }
            }
        }

        Item {
            id: bodyBox
            width: parent.width
            height: Math.max(body.implicitHeight + 2 * shell.margin, shell.height - header.height)

            Column {
                id: body
                width: parent.width
                y: (bodyBox.height - implicitHeight) / 2

                Loader {
                    objectName: "homeOrbBlock"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: shell.columnWidth
                    sourceComponent: shell.slots.orbBlock
                }
                // The orb block has no exit line of its own: it follows the block.
                ShellExitLine {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: shell.columnWidth
                    source: shell.slots.exitLine
                    // On the home page's background; where the muted tone cannot read there
                    // (a skin's accent), the background's own foreground.
                    color: (Theme.revision, Theme.inkReadingOn(Theme.textSecondaryColor,
                                                        Theme.homeBackground(Theme.drawsDark)))
                    fontSize: 12
                }

                Repeater {
                    model: (shell.slots.controls || []).filter(component => !!component)
                    delegate: Item {
                        required property var modelData
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: shell.controlsWidth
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
    }
}
