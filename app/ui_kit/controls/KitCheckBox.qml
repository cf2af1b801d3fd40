import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A check box in the skin theme's check-box look (the accent fill and its check mark when on, an
// outline when off) with its text in the theme's text colour, wrapping when it is long. On an
// accent surface (`onAccent`) the colours swap so that the box stands out from the surface.
CheckBox {
    id: box

    property bool dark: Theme.drawsDark
    property real textSize: 14
    // The box lies on a surface filled in the accent.
    property bool onAccent: false

    readonly property var look: (Theme.revision, SkinThemes.theme(box.dark).checkbox)
    readonly property color boxFill: box.onAccent ? box.look.check : box.look.fill
    readonly property color markColour: box.onAccent ? box.look.fill : box.look.check

    spacing: 10
    indicator: Rectangle {
        objectName: "kitCheckIndicator"
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: box.look.radius
        color: box.checked ? box.boxFill : "transparent"
        border.width: box.checked ? 0 : box.look.outlineWidth
        border.color: box.onAccent ? box.look.check : box.look.outline
        opacity: box.enabled ? 1 : 0.5
        KitIcon {
            anchors.centerIn: parent
            visible: box.checked
            icon: "check"
            size: 14
            color: box.markColour
        }
    }
    contentItem: Text {
        leftPadding: box.text.length > 0 ? box.indicator.width + box.spacing : 0
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        text: box.text
        font.pixelSize: box.textSize
        color: (Theme.revision, Theme.textPrimaryColor)
        opacity: box.enabled ? 1 : 0.5
    }
}
