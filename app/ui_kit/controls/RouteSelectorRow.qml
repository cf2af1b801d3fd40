import QtQuick
import Vusk.UiKit

// The route (node line) selector: nothing while the remote configuration offers no lines;
// else a row with the route icon, "Route", the chosen line's name or "Default route" (two
// lines at most) and an expand icon. A tap asks the owner to open the line picker.
Rectangle {
    id: row

    // The remote configuration offers node lines.
    property bool hasLines: false
    // The chosen line's name; empty for the default route.
    property string chosenLine

    signal tapped()

    objectName: "routeSelectorRow"
    visible: hasLines
    implicitWidth: 360
    implicitHeight: hasLines ? Math.max(52, texts.implicitHeight + 16) : 0
    color: area.pressed ? Qt.rgba(Theme.textPrimaryColor.r, Theme.textPrimaryColor.g,
                                  Theme.textPrimaryColor.b, 0.06) : "transparent"

    RouteSelectorRowModel {
        id: vm
        chosenLine: row.chosenLine
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: row.hasLines
        onClicked: row.tapped()
    }
    KitIcon {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "alt_route"
        size: 22
        color: Theme.accentColor
    }
    Row {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.right: expand.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            id: titleText
            objectName: "routeSelectorTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: vm.title
            font.pixelSize: 15
            color: Theme.textPrimaryColor
        }
        Text {
            objectName: "routeSelectorValue"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - titleText.width - parent.spacing
            horizontalAlignment: Text.AlignRight
            text: vm.value
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.textSecondaryColor
        }
    }
    KitIcon {
        id: expand
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        icon: "expand_more"
        size: 22
        color: Theme.textSecondaryColor
    }
}
