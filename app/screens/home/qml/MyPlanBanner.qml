import QtQuick
import Vusk.UiKit

// The plan's early-warning strip: an orange warning triangle and the text (at most two lines)
// on orange at 10 % with an orange hairline at 35 %; on a dark page the triangle and the text
// take a lighter orange. Empty text: no strip and no height.
Item {
    id: banner

    property string text
    // What the strip lies on: the card (by default the theme's), or the page where it hangs
    // under the card; a translucent card as drawn over its ground.
    property color surface: (Theme.revision, Theme.cardColor)
    readonly property color orange: "#F57C00"
    // The triangle and the text: on a light page a deeper orange, on a dark one a lighter, so
    // they read as a small text on the strip over its surface (with a reserve for the edges).
    readonly property color ink: (Theme.revision, Theme.readableOn(
        Theme.drawsDark ? "#FFA726" : "#A85400",
        Qt.tint(banner.surface, Qt.rgba(banner.orange.r, banner.orange.g, banner.orange.b, 0.10)),
        4.6))

    visible: banner.text !== ""
    implicitWidth: 280
    implicitHeight: banner.visible ? 8 + strip.height : 0

    Rectangle {
        id: strip
        objectName: "planWarningBanner"
        y: 8
        width: banner.width
        height: label.implicitHeight + 16
        radius: (Theme.revision, Theme.remapRadius(8))
        color: Qt.rgba(banner.orange.r, banner.orange.g, banner.orange.b, 0.10)
        border.width: 1
        border.color: Qt.rgba(banner.orange.r, banner.orange.g, banner.orange.b, 0.35)

        KitIcon {
            id: icon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            icon: "warning_amber_rounded"
            size: 16
            color: banner.ink
        }
        Text {
            id: label
            objectName: "planWarningText"
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: banner.text
            color: banner.ink
            font.pixelSize: 12
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
