import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The "Fastest node" card: the title, then the test progress, the hint or the fastest node with
// its delay pill and why switching is (not) offered, and the buttons at the bottom. `tall` lets it
// fill a column's remaining height (one button, the retest icon in the header). Without room
// (no group, direct mode, no real nodes) it is an empty box of no size.
Item {
    id: panel
    objectName: "fastestNodePanel"

    // FastestNodePanelModel.
    required property QtObject model
    property bool tall: false
    property real topInset: 0

    readonly property bool dark: Theme.drawsDark
    readonly property bool skinned: Theme.skinActive
    readonly property color accent: {
        Theme.revision;
        return Styling.accentColorOf(panel);
    }
    readonly property color accentInk: (Theme.revision, Styling.accentInk(panel.accent, panel.dark))
    // The scope's ink, or the skin's text that reads where it would not on the accent.
    readonly property color inkOnAccent: {
        Theme.revision;
        return Styling.inkOn(panel.accent, Styling.onAccentColorOf(panel), true);
    }
    readonly property real radius: {
        Theme.revision;
        return Styling.radiusLargeOr18();
    }
    readonly property var gradient: {
        Theme.revision;
        return Styling.cardGradient(dark, accent);
    }
    // The hints' muted colour, readable on the gradient.
    readonly property color mutedInk: (Theme.revision, Styling.cardMutedInk(panel.dark, panel.accent))
    readonly property bool roomy: Window.height > 690
    readonly property real topPadding: roomy ? 10 : 7
    readonly property real bottomPadding: roomy ? (tall ? 10 : 12) : 7

    visible: model.hasRoom
    implicitWidth: 240
    implicitHeight: model.hasRoom ? topInset + card.implicitHeight : 0

    Component.onCompleted: panel.model.refreshTexts()

    Item {
        id: card
        y: panel.topInset
        width: parent.width
        height: panel.tall ? Math.max(implicitHeight, parent.height - panel.topInset) : implicitHeight
        implicitHeight: panel.topPadding + top.implicitHeight + buttons.implicitHeight
                        + (panel.tall ? 8 : 10) + panel.bottomPadding

        BoxShadows {
            anchors.fill: parent
            visible: !panel.skinned
            radius: panel.radius
            shadows: [{ color: Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b,
                                       panel.dark ? 0.12 : 0.10), blur: 20, spread: -6 }]
        }
        LinearGradientBox {
            anchors.fill: parent
            cornerRadius: panel.radius
            start: panel.gradient.diagonal ? Qt.point(0, 0) : Qt.point(0, 0.5)
            end: panel.gradient.diagonal ? Qt.point(1, 1) : Qt.point(1, 0.5)
            stops: [{ position: 0, color: panel.gradient.from },
                    { position: 1, color: panel.gradient.to }]
        }
        Rectangle {
            anchors.fill: parent
            radius: panel.radius
            color: "transparent"
            border.width: 1
            border.color: panel.skinned ? Theme.dividerColor
                                        : Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b,
                                                  panel.dark ? 0.30 : 0.22)
        }

        ColumnLayout {
            id: top
            x: 12
            y: panel.topPadding
            width: parent.width - 24
            spacing: panel.tall ? 4 : 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                KitIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    icon: "bolt"
                    size: 17
                    color: panel.accentInk
                }
                Text {
                    objectName: "fastestTitle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: panel.model.title
                    font.pixelSize: 15
                    font.weight: 700
                    font.letterSpacing: -0.2
                    color: {
                        Theme.revision;
                        return Styling.skinAwareTextColor(panel.dark);
                    }
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                }
                ToolButton {
                    objectName: "homeFastestRetestIcon"
                    // Centred on the title's first line.
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: -4
                    visible: panel.tall && panel.model.anyTested
                    enabled: !panel.model.testing
                    padding: 4
                    implicitWidth: 28
                    implicitHeight: 28
                    background: Rectangle {
                        radius: width / 2
                        color: parent.hovered ? Qt.rgba(panel.accent.r, panel.accent.g,
                                                        panel.accent.b, 0.12) : "transparent"
                    }
                    contentItem: KitIcon {
                        icon: "refresh_rounded"
                        size: 17
                        color: panel.model.testing ? panel.mutedInk : panel.accentInk
                    }
                    onClicked: panel.model.runTest()
                }
            }

            // While a test runs: the count and a bar.
            ColumnLayout {
                objectName: "fastestTestingBody"
                visible: panel.model.bodyKind === "testing"
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: panel.model.testingText
                    font.pixelSize: 13
                    color: panel.mutedInk
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "fastestProgress"
                    Layout.fillWidth: true
                    implicitHeight: 6
                    radius: 4
                    color: Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.15)
                    clip: true
                    Rectangle {
                        height: parent.height
                        radius: 4
                        width: panel.model.total > 0
                               ? parent.width * Math.min(1, panel.model.tested / panel.model.total) : 0
                        color: panel.accent
                    }
                }
            }

            Text {
                objectName: "fastestHint"
                visible: panel.model.bodyKind === "none"
                Layout.fillWidth: true
                text: panel.model.noneText
                font.pixelSize: 13
                color: panel.mutedInk
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }

            ColumnLayout {
                visible: panel.model.bodyKind === "best"
                Layout.fillWidth: true
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "fastestBestName"
                        Layout.fillWidth: true
                        text: panel.model.bestName
                        font.pixelSize: 14
                        font.weight: 600
                        color: Theme.textPrimaryColor
                        wrapMode: Text.Wrap
                        maximumLineCount: panel.tall ? 4 : 2
                        elide: Text.ElideRight
                    }
                    FastestNodeDelayPill {
                        text: panel.model.bestDelayText
                        tone: panel.model.pillColor
                    }
                }
                Text {
                    objectName: "fastestStatus"
                    visible: !panel.tall
                    Layout.fillWidth: true
                    text: panel.model.statusText
                    font.pixelSize: 11
                    color: panel.model.statusGood ? "#16A34A" : panel.mutedInk
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
        }

        RowLayout {
            id: buttons
            x: 12
            width: parent.width - 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: panel.bottomPadding
            spacing: 8

            FastestNodeButton {
                id: retest
                objectName: "homeFastestRetest"
                visible: !panel.tall && panel.model.anyTested
                // Retest keeps its own width; when both labels do not fit, only its icon.
                iconOnly: fullWidth + primary.fullWidth + buttons.spacing > buttons.width
                filled: false
                iconName: "bolt"
                text: panel.model.retestLabel
                accent: panel.accent
                inkOnAccent: panel.inkOnAccent
                Layout.preferredHeight: 34
                enabled: !panel.model.testing
                onClicked: panel.model.runTest()
            }
            FastestNodeButton {
                id: primary
                objectName: "homeFastestPrimary"
                readonly property bool switches: panel.tall ? panel.model.canSwitch
                                                            : panel.model.anyTested
                Layout.fillWidth: true
                filled: true
                iconName: switches ? "swap_horiz_rounded" : "bolt"
                text: switches ? panel.model.switchLabel : panel.model.testAllLabel
                accent: panel.accent
                inkOnAccent: panel.inkOnAccent
                Layout.preferredHeight: panel.tall ? 30 : 34
                enabled: switches ? panel.model.canSwitch : !panel.model.testing
                onClicked: switches ? panel.model.switchToFastest() : panel.model.runTest()
            }
        }
    }
}
