import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One item of the glass navigation selector: an icon above a one-line label, laid into the
// sliding pill. Inside the pill (placement Inside) the tile is only that picture and the
// selector takes the gestures; otherwise it is a focusable, hoverable button of its own.
Item {
    id: tile

    // The destination.
    property string icon
    property string selectedIcon
    property string label
    property bool selected: false
    property int index: 0
    property int placement: GlassPillView.Both
    // The selector's springs, as numbers, handed through to the pill view.
    property real position: 0
    property real pillWidth: width
    property real pillStretch: 0
    property real pillLift: 0
    property real contentShift: 0
    property real labelSlotHeight: 16
    property font labelFont: Qt.font({pixelSize: 12})
    // Set by the selector when the label would be cut.
    property bool labelCut: false
    // The glass quality in force ("standard" or "ultra"; none given: ultra).
    property string quality: "ultra"
    property bool dark: Theme.drawsDark
    property int direction: Qt.application.layoutDirection
    signal tapped()

    readonly property bool inside: placement === GlassPillView.Inside
    readonly property var theme: (Theme.revision, SkinThemes.theme(tile.dark))
    // The text-and-icon role, or its fallback when the scheme leaves it empty.
    readonly property color fallbackColor: theme.colors.onSurfaceVariant
    readonly property color roleColor: theme.colors.onSurface.a > 0 ? theme.colors.onSurface
                                                                     : fallbackColor
    // At full strength: the frosted glass behind the label is lighter than the page, and the
    // role's slight translucency would let the label fade into it.
    readonly property color itemColor: Qt.rgba(roleColor.r, roleColor.g, roleColor.b, 1)
    readonly property color accent: NavTileLooks.accent(theme.glass ? theme.glass.foreground
                                                                    : undefined,
                                                        theme.colors.primary, placement,
                                                        quality, dark)
    readonly property bool hovered: !inside && hover.hovered
    readonly property bool showsTooltip: !inside && labelCut && hovered
    readonly property string shownIcon: selected && selectedIcon.length > 0 ? selectedIcon : icon

    activeFocusOnTab: !inside
    Accessible.role: inside ? Accessible.NoRole : Accessible.Button
    Accessible.name: label
    Accessible.selectable: !inside
    Accessible.selected: selected
    Accessible.onPressAction: if (!tile.inside) tile.tapped()
    Keys.onSpacePressed: if (!tile.inside) tile.tapped()
    Keys.onReturnPressed: if (!tile.inside) tile.tapped()
    Keys.onEnterPressed: if (!tile.inside) tile.tapped()

    // The hover look: a stadium in the fallback role at 10 %, outlined inside its edge.
    Rectangle {
        objectName: "tileHover"
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        visible: tile.hovered
        color: Qt.rgba(tile.fallbackColor.r, tile.fallbackColor.g, tile.fallbackColor.b, 0.1)
        border.width: 2
        border.color: tile.theme.colors.primary
    }

    GlassPillBox {
        id: box
        objectName: "tilePill"
        anchors.fill: parent
        part: tile.placement
        position: tile.position
        index: tile.index
        pillWidth: tile.pillWidth
        pillStretch: tile.pillStretch
        pillLift: tile.pillLift
        contentShift: tile.contentShift
        foreground: tile.accent
        direction: tile.direction
        itemColor: tile.itemColor
        content: Component {
            Item {
                id: face
                property color contentColor: tile.itemColor

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 4
                    spacing: 2
                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        icon: tile.shownIcon
                        size: 28
                        color: face.contentColor
                    }
                    Item {
                        id: labelSlot
                        width: parent.width
                        height: tile.labelSlotHeight
                        // A label a little too wide for its tile is set smaller (down to 80 %
                        // of its size, never below 10 px); one still too wide is narrowed (down
                        // to 80 % of its width, its height kept) so that it reads whole.
                        TextMetrics {
                            id: labelWidth
                            font: tile.labelFont
                            text: tile.label
                        }
                        readonly property real room: width - 1
                        readonly property real sizeFit: labelWidth.advanceWidth <= 0 ? 1
                            : Math.max(Math.min(1, Math.max(0.8, 10 / tile.labelFont.pixelSize)),
                                       Math.min(1, room / labelWidth.advanceWidth))
                        readonly property real sized: labelWidth.advanceWidth * sizeFit
                        readonly property real narrowing: sized <= room ? 1
                                                                        : Math.max(0.8, room / sized)
                        Text {
                            id: labelText
                            objectName: "tileLabel"
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, labelSlot.room / labelSlot.narrowing)
                            transform: Scale {
                                origin.x: labelText.width / 2
                                origin.y: labelText.height / 2
                                xScale: labelSlot.narrowing
                            }
                            // A label too long for its tile even so ends in an ellipsis and
                            // shows whole in the tile's tooltip.
                            property bool mayElide: true
                            text: tile.label
                            font.weight: tile.labelFont.weight
                            font.pixelSize: tile.labelFont.pixelSize * labelSlot.sizeFit
                            color: face.contentColor
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    HoverHandler {
        id: hover
        enabled: !tile.inside
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: !tile.inside
        onTapped: tile.tapped()
    }

    ToolTip.visible: tile.showsTooltip
    ToolTip.text: tile.label
    ToolTip.delay: 500
}
