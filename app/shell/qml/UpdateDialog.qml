import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Vusk.UiKit

// The update dialog: the gradient header with the title, the "Update content:" row with the
// version, the release notes in a short scrolling area, the checksum row when a digest is
// published, and the actions. An optional update is blue and offers "Handle later"; a forced
// one is red and offers only "Update Now" (its route refuses back and the barrier). Everything
// it shows and does comes from its model (UpdateDialogModel).
Pane {
    id: dialog

    required property QtObject model
    // The header's and the primary button's diagonal gradient, deep enough at both ends for the
    // white 17 px bold button label (below the large text's 18.66 px) to read at 4.5:1.
    readonly property color startColor: model.forced ? "#C6372E" : "#2F6AE6"
    readonly property color endColor: model.forced ? "#C2410C" : "#2563EB"
    // A skin that draws dark keeps the dialog on its dark card, with its own text colours.
    readonly property bool darkCard: (Theme.revision, Theme.drawsDark)
    readonly property color headingColor: darkCard ? Theme.textPrimaryColor : "#1F2937"
    readonly property color versionColor: darkCard ? Theme.textSecondaryColor : "#6B7280"
    readonly property color notesColor: darkCard ? Theme.textPrimaryColor : "#374151"
    readonly property color digestFill: darkCard ? Theme.surfaceVariantColor : "#F3F4F6"

    // At most 380 wide, 28 clear of the window's sides and 24 of its top and bottom: in a short
    // window the header drops its emblem, and in a low one (the smallest is 400) it keeps only
    // the title's band and the notes' lines draw closer, so that the notes show a few lines
    // before they scroll.
    width: Window.window ? Math.min(380, Window.window.width - 56) : 380
    readonly property real maxHeight: Window.window ? Window.window.height - 48 : 100000
    readonly property bool compact: maxHeight < 600
    readonly property bool low: maxHeight < 420
    readonly property real headerHeight: low ? 60 : compact ? 110 : 180
    readonly property real notesRoom: maxHeight - headerHeight - 8 - titleRow.implicitHeight - 10
                                      - (digestRow.visible ? digestRow.implicitHeight + 10 : 0)
                                      - actions.implicitHeight - 16 - 12
    padding: 0
    palette.window: Theme.cardColor
    palette.windowText: headingColor
    palette.buttonText: headingColor
    background: Rectangle {
        color: Theme.cardColor
        radius: 20
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the diagonal band with stars, the wave at its foot and the title.
        Item {
            id: header
            objectName: "updateHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: dialog.headerHeight
            Layout.maximumHeight: dialog.headerHeight
            clip: true

            LinearGradientBox {
                objectName: "headerGradient"
                anchors.fill: parent
                cornerRadius: 20
                start: Qt.point(0, 0)
                end: Qt.point(1, 1)
                stops: [{ position: 0, color: dialog.startColor },
                        { position: 1, color: dialog.endColor }]
            }
            Repeater {
                model: [[20, 25, 8], [60, 60, 5], [220, 30, 10], [280, 80, 6], [40, 110, 6],
                        [310, 130, 8], [180, 150, 5], [90, 30, 4], [340, 60, 7]]
                // A five-pointed star drawn as a shape: a decoration, not a text to read.
                Shape {
                    id: star
                    required property var modelData
                    readonly property real size: modelData[2]
                    x: modelData[0] * header.width / 380
                    y: modelData[1]
                    width: size
                    height: size
                    // A star below the band's foot (the short header) is left out.
                    visible: y + size <= header.height - 13
                    opacity: 0.45
                    ShapePath {
                        strokeWidth: -1
                        fillColor: "white"
                        PathPolyline {
                            path: {
                                const points = [];
                                const r = star.size / 2;
                                for (let i = 0; i <= 10; ++i) {
                                    const a = -Math.PI / 2 + i * Math.PI / 5;
                                    const d = i % 2 === 0 ? r : r * 0.4;
                                    points.push(Qt.point(r + d * Math.cos(a), r + d * Math.sin(a)));
                                }
                                return points;
                            }
                        }
                    }
                }
            }
            // The body's rounded top edge over the foot of the band, in the body's colour.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -13
                height: 26
                radius: 13
                color: Theme.cardColor
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: dialog.low ? 8 : dialog.compact ? 28 : 16
                spacing: 10
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !dialog.compact
                    text: dialog.model.forced ? "!" : "\u{1F680}"
                    font.pixelSize: 52
                    font.bold: true
                    color: "white"
                }
                Text {
                    objectName: "title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // A long title in some languages shrinks to the band instead of being cut.
                    width: header.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 16
                    text: dialog.model.title
                    font.pixelSize: 26
                    font.bold: true
                    color: "white"
                    style: Text.Raised
                    styleColor: "#40000000"
                }
            }
        }

        // The version row, the notes and the checksum.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            spacing: 10

            RowLayout {
                id: titleRow
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "contentTitle"
                    Layout.fillWidth: true
                    text: dialog.model.contentTitle
                    font.pixelSize: 15
                    font.bold: true
                    color: dialog.headingColor
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "version"
                    text: dialog.model.versionText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: dialog.versionColor
                }
            }

            Flickable {
                id: notesArea
                objectName: "notesArea"
                Layout.fillWidth: true
                // Short notes take their own height, long ones scroll inside 160; a taller
                // dialog than its content never stretches the area.
                Layout.preferredHeight: Math.max(24, Math.min(160, notes.implicitHeight,
                                                              dialog.notesRoom))
                Layout.maximumHeight: Layout.preferredHeight
                contentWidth: width
                contentHeight: notes.implicitHeight
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                clip: true
                ScrollBar.vertical: KitScrollBar {
                    visible: notesArea.interactive
                }

                Text {
                    id: notes
                    objectName: "releaseNotes"
                    // The column's width (its side margins are 20), known before the layout
                    // runs, so that the area's first height is already the notes' own.
                    width: dialog.width - 40
                    text: dialog.model.releaseNotes
                    wrapMode: Text.Wrap
                    lineHeight: dialog.low ? 1.35 : 1.6
                    font.pixelSize: 14
                    color: dialog.notesColor
                }
            }

            Rectangle {
                id: digestRow
                objectName: "digestRow"
                Layout.fillWidth: true
                visible: dialog.model.digestLine.length > 0
                implicitHeight: 32
                radius: 8
                color: dialog.digestFill
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 6
                    KitIcon {
                        icon: "verified_user"
                        size: 16
                        color: dialog.darkCard ? "#34D399" : "#059669"
                    }
                    Text {
                        objectName: "digest"
                        Layout.fillWidth: true
                        text: dialog.model.digestLine
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: dialog.versionColor
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // Actions: the gradient button and, for an optional update, "Handle later".
        ColumnLayout {
            id: actions
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            Layout.bottomMargin: 12
            spacing: 4
            Button {
                id: updateNow
                objectName: "updateNow"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !dialog.model.busy
                onClicked: dialog.model.updateNow()
                background: LinearGradientBox {
                    cornerRadius: 26
                    start: Qt.point(0, 0)
                    end: Qt.point(1, 1)
                    stops: [{ position: 0, color: dialog.startColor },
                            { position: 1, color: dialog.endColor }]
                    opacity: updateNow.enabled ? 1 : 0.6
                }
                contentItem: Text {
                    text: dialog.model.updateNowText
                    color: "white"
                    font.pixelSize: 17
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
            Button {
                id: later
                objectName: "later"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                visible: dialog.model.showLater
                flat: true
                onClicked: dialog.model.later()
                background: Item {}
                contentItem: Text {
                    text: dialog.model.laterText
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
