import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// A row tile: a round icon (or a progress ring while loading), a title, a subtitle with an
// optional extra view after it, and a trailing icon; the whole card is one tap target. Its
// paddings tighten in windows at most 690 high.
Item {
    id: tile

    property string icon
    property string title
    property string subtitle
    property string trailingIcon
    // Transparent: the theme's secondary text colour.
    property color subtitleColor: "transparent"
    // Transparent: the accent.
    property color iconColor: "transparent"
    property bool loading: false
    property Component subtitleExtra: null
    property int subtitleLines: 1

    signal tapped()

    readonly property bool dark: Theme.drawsDark
    readonly property bool skinned: Theme.skinActive
    readonly property color accent: {
        Theme.revision;
        return Styling.accentColorOf(tile);
    }
    readonly property color accentInk: (Theme.revision, Styling.accentInk(tile.accent, tile.dark))
    readonly property color shownIconColor: iconColor.a > 0 ? iconColor : accentInk
    readonly property bool compact: Window.height > 0 && Window.height <= 690
    readonly property real verticalPadding: compact ? 7 : 10
    readonly property real titleGap: compact ? 0 : 2
    readonly property real radius: {
        Theme.revision;
        return Styling.radiusLargeOr18();
    }
    readonly property var gradient: {
        Theme.revision;
        return Styling.cardGradient(dark, accent);
    }
    // The subtitle's and the trailing icon's muted colour, readable on the gradient.
    readonly property color mutedInk: (Theme.revision, Styling.cardMutedInk(tile.dark, tile.accent))

    implicitWidth: 240
    implicitHeight: row.implicitHeight + 2 * verticalPadding

    BoxShadows {
        anchors.fill: parent
        visible: !tile.skinned
        radius: tile.radius
        shadows: [{ color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b,
                                   tile.dark ? 0.12 : 0.10), blur: 20, spread: -6 }]
    }

    LinearGradientBox {
        anchors.fill: parent
        cornerRadius: tile.radius
        start: tile.gradient.diagonal ? Qt.point(0, 0) : Qt.point(0, 0.5)
        end: tile.gradient.diagonal ? Qt.point(1, 1) : Qt.point(1, 0.5)
        stops: [{ position: 0, color: tile.gradient.from }, { position: 1, color: tile.gradient.to }]
    }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: "transparent"
        border.width: 1
        border.color: tile.skinned ? Theme.dividerColor
                                   : Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b,
                                             tile.dark ? 0.30 : 0.22)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: tile.verticalPadding
        anchors.bottomMargin: tile.verticalPadding
        spacing: 10

        Rectangle {
            objectName: "actionTileLeading"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            radius: 15
            color: tile.skinned
                   ? Qt.rgba(tile.shownIconColor.r, tile.shownIconColor.g, tile.shownIconColor.b,
                             tile.dark ? 0.20 : 0.10)
                   : tile.dark ? Qt.rgba(tile.shownIconColor.r, tile.shownIconColor.g,
                                         tile.shownIconColor.b, 0.22)
                               : Qt.rgba(1, 1, 1, 0.70)
            KitIcon {
                anchors.centerIn: parent
                visible: !tile.loading
                icon: tile.icon
                size: 17
                color: tile.shownIconColor
            }
            KitBusyIndicator {
                objectName: "actionTileProgress"
                anchors.fill: parent
                anchors.margins: 7
                visible: tile.loading
                running: tile.loading
                // The ring in the icon's ink, readable on the tile in both looks.
                color: tile.shownIconColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: tile.titleGap
            Text {
                objectName: "actionTileTitle"
                Layout.fillWidth: true
                text: tile.title
                font.pixelSize: 15
                font.weight: 700
                font.letterSpacing: -0.2
                color: {
                    Theme.revision;
                    return Styling.skinAwareTextColor(tile.dark);
                }
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "actionTileSubtitle"
                    width: Math.min(implicitWidth, parent.width)
                    text: tile.subtitle
                    font.pixelSize: 12
                    font.weight: tile.subtitleColor.a > 0 ? 600 : 400
                    color: tile.subtitleColor.a > 0 ? tile.subtitleColor : tile.mutedInk
                    elide: Text.ElideRight
                    wrapMode: tile.subtitleLines > 1 ? Text.Wrap : Text.NoWrap
                    maximumLineCount: Math.max(1, tile.subtitleLines)
                }
                Loader {
                    active: tile.subtitleExtra !== null
                    sourceComponent: tile.subtitleExtra
                }
            }
        }

        KitIcon {
            objectName: "actionTileTrailing"
            visible: tile.trailingIcon !== ""
            icon: tile.trailingIcon
            size: 18
            color: tile.mutedInk
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.accent
        opacity: tap.pressed ? 0.12 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    MouseArea {
        id: tap
        objectName: "actionTileTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
