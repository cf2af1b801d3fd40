import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A modal sheet from the bottom for the chain screens: it opens at `initialFraction` of the
// window's height and its handle drags it between `minFraction` and `maxFraction`. Its close
// button at the top right, Escape and a tap beside it close it.
ModalSheet {
    id: sheet

    property real initialFraction: 0.7
    property real minFraction: 0.25
    property real maxFraction: 0.92
    property real fraction: initialFraction
    default property alias body: holder.data

    parent: Overlay.overlay
    padding: 0
    width: parent ? Math.min(parent.width, 560) : 400
    height: parent ? parent.height * fraction : 500
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    onAboutToShow: fraction = initialFraction
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.38)
    }
    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.remapRadius(16)
    }

    contentItem: Item {
        // The bar above the body: the drag handle across it, the close button at its right.
        Item {
            id: handle
            objectName: "chainSheetHandle"
            width: parent.width
            height: 40
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 40
                height: 4
                radius: 2
                color: Theme.borderColor
            }
            MouseArea {
                property real startY: 0
                property real startFraction: 0
                anchors.fill: parent
                cursorShape: Qt.SizeVerCursor
                onPressed: (mouse) => {
                    startY = mapToItem(null, 0, mouse.y).y;
                    startFraction = sheet.fraction;
                }
                onPositionChanged: (mouse) => {
                    if (!sheet.parent) return;
                    const dy = mapToItem(null, 0, mouse.y).y - startY;
                    sheet.fraction = Math.max(sheet.minFraction, Math.min(sheet.maxFraction,
                        startFraction - dy / sheet.parent.height));
                }
            }
            AppBarIconButton {
                objectName: "chainSheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                colour: Theme.textSecondaryColor
                onClicked: sheet.close()
            }
        }
        Item {
            id: holder
            anchors.top: handle.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
