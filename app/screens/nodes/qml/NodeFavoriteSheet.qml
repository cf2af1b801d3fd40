import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The favourite sheet of a node: one entry, "Remove from favorites" with an outlined star for
// a favourite, else "Add to favorites" with a filled one. A tap closes the sheet with true;
// the favourite is flipped once it has closed.
Pane {
    id: sheet

    required property QtObject navigator
    required property var props
    property QtObject model: null

    function prop(name, fallback) {
        const v = props[name];
        return v === undefined || v === null ? fallback : v;
    }

    objectName: "nodeFavoriteSheet"
    implicitWidth: 320
    padding: 8
    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.remapRadius(16)
    }

    Rectangle {
        id: entry
        objectName: "nodeFavoriteSheetEntry"
        width: parent.width
        implicitHeight: 48
        radius: Theme.remapRadius(12)
        color: area.pressed ? Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                      Theme.textPrimaryColor.b, 0.08) : "transparent"

        KitIcon {
            id: icon
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: sheet.prop("icon", "star")
            size: 22
            color: "#FFB300"
        }
        Text {
            objectName: "nodeFavoriteSheetText"
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.prop("text", "")
            elide: Text.ElideRight
            font.pixelSize: 15
            color: Theme.textPrimaryColor
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: sheet.navigator.finish(true)
        }
    }
}
