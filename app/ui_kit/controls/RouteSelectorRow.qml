import QtQuick
import Vusk.UiKit

// The route (node line) selector, the card on top of the node lists: nothing while the remote
// configuration offers no lines; else one row with the route icon, "Route", the chosen line's
// name or "Default route" on one line, and an expand icon, all in the accent colour over a
// faint tint of it. A tap asks the owner to open the line picker.
Rectangle {
    id: row

    // The remote configuration offers node lines.
    property bool hasLines: false
    // The chosen line's name; empty for the default route.
    property string chosenLine
    // Icon and text colour, and the row's background (the owner may make both read against
    // the card; by default the accent at 10 % over the card colour).
    property color accentColor: Theme.accentColor
    property color fillColor: Qt.tint(Theme.cardColor, Qt.rgba(accentColor.r, accentColor.g,
                                                                 accentColor.b, 0.1))

    signal tapped()

    objectName: "routeSelectorRow"
    visible: hasLines
    implicitWidth: 360
    implicitHeight: hasLines ? 52 : 0
    color: area.pressed ? Qt.tint(fillColor, Qt.rgba(accentColor.r, accentColor.g,
                                                       accentColor.b, 0.08)) : fillColor
    Behavior on color { ColorAnimation { duration: 200 } }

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
        size: 20
        color: row.accentColor
    }
    Text {
        id: titleText
        objectName: "routeSelectorTitle"
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: vm.title
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: row.accentColor
    }
    Text {
        objectName: "routeSelectorValue"
        anchors.left: titleText.right
        anchors.leftMargin: 12
        anchors.right: expand.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: vm.value
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: row.accentColor
    }
    KitIcon {
        id: expand
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "expand_more"
        size: 20
        color: row.accentColor
    }
}
