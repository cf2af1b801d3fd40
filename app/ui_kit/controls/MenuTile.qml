import QtQuick
import Vusk.UiKit

// A row drawn by the active skin's icon style: leading icon (a badge under the system style),
// title and subtitle, an optional value text at the end (the title column then takes at most
// 60 % of the width), the trailing view, and a press highlight.
Item {
    id: tile

    property string leadingIcon
    property Component leading
    property string title
    property string subtitle
    // At most this many subtitle lines, the last cut with an ellipsis (0: all of it).
    property int subtitleMaxLines: 0
    property string valueText
    property Component trailing
    property bool dark: Theme.drawsDark
    signal tapped()

    readonly property var m: (Theme.revision, Controls.menuTile(subtitle.length > 0, dark))
    readonly property bool systemStyle: (Theme.revision, Controls.iconStyle() === "system")
    // Under a skin without an icon style of its own the tile keeps the system style's metrics
    // but takes the skin's text and accent colours, which read on that skin's pages.
    readonly property bool ownStyle: (Theme.revision, Controls.iconStyle() !== "none")
    readonly property color primaryInk: ownStyle ? m.textPrimary : (Theme.revision, Theme.textPrimaryColor)
    readonly property color secondaryInk: ownStyle ? m.textSecondary : (Theme.revision, Theme.textSecondaryColor)
    readonly property color accentInk: ownStyle ? m.accent : (Theme.revision, Theme.accentColor)
    readonly property var leadingGlyph: (Theme.revision, leadingIcon ? Theme.icon(leadingIcon) : ({}))

    implicitWidth: 320
    implicitHeight: Math.max(m.minHeight, content.implicitHeight + 2 * m.paddingV)

    Rectangle {
        objectName: "menuTilePress"
        anchors.fill: parent
        color: tile.m.pressColour
        opacity: area.pressed ? tile.m.pressOpacity : 0
        Behavior on opacity { NumberAnimation { duration: tile.m.colourAnimationMs } }
    }

    Row {
        id: content
        x: tile.m.paddingH
        width: tile.width - 2 * tile.m.paddingH
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Item {
            id: leadingBox
            visible: tile.leadingIcon.length > 0 || tile.leading !== null
            width: (tile.leadingIcon.length > 0 || tile.leading !== null) ? (tile.leadingIcon ? tile.m.leadingSize : leadingLoader.implicitWidth) + tile.m.leadingGap : 0
            height: Math.max(tile.m.leadingSize, leadingLoader.implicitHeight)
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                // the system style's icon badge
                visible: tile.leadingIcon.length > 0 && tile.systemStyle
                width: tile.m.leadingSize
                height: width
                radius: 7
                anchors.verticalCenter: parent.verticalCenter
                color: Controls.alpha(tile.accentInk, 31)
            }
            Text {
                visible: tile.leadingIcon.length > 0
                width: tile.m.leadingSize
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: tile.leadingGlyph.glyph !== undefined ? tile.leadingGlyph.glyph : ""
                font.family: tile.leadingGlyph.family !== undefined ? tile.leadingGlyph.family : ""
                font.pixelSize: tile.systemStyle ? 18 : 24
                color: tile.accentInk
            }
            Loader {
                id: leadingLoader
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: tile.leadingIcon ? null : tile.leading
            }
        }
        Column {
            id: titleColumn
            anchors.verticalCenter: parent.verticalCenter
            width: {
                const free = content.width - leadingBox.width - trailingBox.width
                return tile.valueText ? Math.min(Math.max(titleText.implicitWidth, subtitleText.implicitWidth),
                                                 Controls.titleMaxWidth(free, true))
                                      : free
            }
            spacing: tile.subtitle ? tile.m.subtitleGap : 0
            Text {
                id: titleText
                objectName: "menuTileTitle"
                width: parent.width
                // A long title (Russian, at the narrow width) takes a second line, not an ellipsis.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: tile.title
                color: tile.primaryInk
                font.pixelSize: tile.m.titleSize
                font.letterSpacing: tile.m.titleLetterSpacing
                lineHeight: tile.m.titleLineHeight
            }
            Text {
                id: subtitleText
                visible: tile.subtitle.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: tile.subtitleMaxLines > 0 ? tile.subtitleMaxLines : 100000
                elide: tile.subtitleMaxLines > 0 ? Text.ElideRight : Text.ElideNone
                text: tile.subtitle
                color: tile.secondaryInk
                font.pixelSize: tile.m.subtitleSize
                lineHeight: tile.m.subtitleLineHeight
            }
        }
        Text {
            objectName: "menuTileValue"
            visible: tile.valueText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: (tile.valueText.length > 0) ? content.width - leadingBox.width - titleColumn.width - trailingBox.width : 0
            leftPadding: tile.m.valueGap
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            text: tile.valueText
            color: tile.secondaryInk
            font.pixelSize: tile.m.valueSize
            font.letterSpacing: tile.m.valueLetterSpacing
        }
        Item {
            id: trailingBox
            visible: tile.trailing !== null
            width: (tile.trailing !== null) ? trailingLoader.implicitWidth + tile.m.trailingGap : 0
            height: trailingLoader.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            Loader {
                id: trailingLoader
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: tile.trailing
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: tile.tapped()
    }
}
