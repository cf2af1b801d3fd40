import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A button of the fastest-node card: filled in the accent, or outlined with accent text; an icon
// and a one-line label.
AbstractButton {
    id: button

    property bool filled: true
    property string iconName
    property color accent: Theme.accentColor
    property color inkOnAccent: Theme.onAccentColor
    // Only the icon, the label as the tooltip (a row too narrow for both labels).
    property bool iconOnly: false
    readonly property color foreground: filled ? inkOnAccent : accent
    // The width the icon and the whole label take.
    readonly property real fullWidth: glyph.width + row.spacing + label.implicitWidth
                                      + leftPadding + rightPadding

    implicitHeight: 34
    leftPadding: 12
    rightPadding: 12
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true
    ToolTip.visible: iconOnly && hovered
    ToolTip.text: text
    Accessible.name: text

    background: Rectangle {
        radius: 10
        color: button.filled ? button.accent : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.5)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.filled ? "#FFFFFF" : button.accent
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
    }
    contentItem: Item {
        implicitWidth: button.iconOnly ? glyph.width
                                       : glyph.width + row.spacing + label.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6
            KitIcon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                icon: button.iconName
                size: 16
                color: button.foreground
            }
            Text {
                id: label
                visible: !button.iconOnly
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.parent.width - glyph.width - row.spacing)
                text: button.text
                font.pixelSize: 13
                font.weight: 600
                color: button.foreground
                // A long translation shrinks a little before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
