import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The list-of-values editor: one card per value (tap edits, the delete button removes, a drag
// moves it), "No data" when empty, and the floating add button.
Item {
    id: editor

    // KeyValueEditorModel
    required property QtObject model
    property bool dark: Theme.drawsDark

    // The skin theme's floating button: the accent with its on-accent icon.
    readonly property var fabLook: (Theme.revision, SkinThemes.theme(editor.dark).fab)

    EmptyStateText {
        objectName: "editorEmpty"
        anchors.fill: parent
        visible: editor.model.empty
        text: editor.model.emptyText
    }

    ListView {
        id: list
        objectName: "editorList"
        anchors.fill: parent
        // The rows end above the floating add button's band, so that none lies under it.
        anchors.bottomMargin: addButton.height + 2 * 16
        clip: true
        visible: !editor.model.empty
        model: editor.model.values
        footer: Item { width: 1; height: 8 }
        delegate: Item {
            id: rowBox
            width: list.width
            height: card.height + 16

            CommonCard {
                id: card
                x: 16
                y: 8 + dragHandler.translation.y
                z: dragHandler.active ? 1 : 0
                width: rowBox.width - 32
                height: row.implicitHeight
                type: "plain"
                radius: 12
                tappable: true
                onTapped: editor.model.edit(index)

                SettingsRow {
                    id: row
                    width: card.width
                    title: modelData
                    horizontalPadding: 16
                    trailing: Component {
                        AppBarIconButton {
                            objectName: "editorDelete"
                            icon: "delete_outline"
                            onClicked: editor.model.remove(index)
                        }
                    }
                    onTapped: editor.model.edit(index)
                }
                DragHandler {
                    id: dragHandler
                    target: null
                    xAxis.enabled: false
                    onActiveChanged: {
                        if (active)
                            return
                        // The slot the row was dropped on is its index once it has been taken out.
                        const slot = Math.round((rowBox.y + translation.y) / rowBox.height)
                        const to = Math.max(0, Math.min(list.count - 1, slot))
                        if (to !== index)
                            editor.model.move(index, to)
                    }
                }
            }
        }
    }

    RoundButton {
        id: addButton
        objectName: "editorAdd"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        contentItem: KitIcon {
            objectName: "editorAddIcon"
            icon: "add"
            size: 24
            color: editor.fabLook.foreground
        }
        background: Rectangle {
            objectName: "editorAddFill"
            radius: Math.min(editor.fabLook.radius, width / 2)
            color: editor.fabLook.background
            // Pressed and hovered a shade of the text colour over the fill.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.textPrimaryColor
                opacity: addButton.pressed ? 0.16 : (addButton.hovered ? 0.08 : 0)
            }
        }
        onClicked: editor.model.add()
    }
}
