import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The standard dialog frame: the title, the content (this item's children) and the action row.
// The content is at most 300 wide (the window less 40) and at most 500 high (the window less
// 40); the whole card stays within the window less 24 px at the top and the bottom, the content
// scrolling, so that the title and the action row always show. In a low window (the smallest
// is 400) its padding and gaps draw tighter, so that the content takes the room first. It
// follows the window's size while it is open.
Pane {
    id: frame
    objectName: "dialogCard"

    property string title
    readonly property real viewWidth: Window.window ? Window.window.width : 360
    readonly property real viewHeight: Window.window ? Window.window.height : 640
    readonly property size extent: Controls.dialogContentExtent(viewWidth, viewHeight)
    readonly property bool low: viewHeight < 480
    // The card's width; the navigator's layer narrows it to the window, less 24 px a side.
    property real dialogWidth: extent.width + leftPadding + rightPadding
    // The buttons, right-aligned in their order.
    default property alias content: body.data
    property alias actions: actionRow.data
    // A lower cap on the content's height than the frame's own, where a caller asks for one.
    property real contentMaxHeight: extent.height
    // The height the content may take before it scrolls.
    readonly property real bodyLimit: Math.max(
        40, Math.min(extent.height, contentMaxHeight,
                     viewHeight - 48 - topPadding - bottomPadding
                     - (titleLabel.visible ? titleLabel.implicitHeight + column.spacing : 0)
                     - (actionRow.visible ? actionRow.implicitHeight + column.spacing : 0)))

    implicitWidth: dialogWidth
    padding: low ? 16 : 20
    // The stock controls inside (the text field, the options' radios) take the card's colours,
    // so their text stays readable in the dark theme and under a dark skin.
    palette.windowText: Theme.textPrimaryColor
    palette.buttonText: Theme.textPrimaryColor
    palette.text: Theme.textPrimaryColor
    palette.base: Theme.cardColor
    palette.mid: Theme.textSecondaryColor
    palette.placeholderText: Theme.textSecondaryColor
    // White in the light look; the theme's own dialog colour in the dark one.
    background: Rectangle {
        color: (Theme.revision, Theme.drawsDark ? SkinThemes.theme(true).dialog.background : "white")
        radius: Theme.remapRadius(16)
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: frame.low ? 10 : 14

        Label {
            id: titleLabel
            objectName: "dialogTitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: frame.title
            color: Theme.textPrimaryColor
            font.bold: true
            font.pixelSize: 18
            wrapMode: Text.Wrap
        }
        Flickable {
            id: scroller
            objectName: "dialogBody"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(body.implicitHeight, frame.bodyLimit)
            contentWidth: width
            contentHeight: body.implicitHeight
            interactive: contentHeight > height + 0.5
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar { visible: scroller.interactive }

            ColumnLayout {
                id: body
                width: scroller.width
                spacing: 4
            }
        }
        // One row while the buttons fit the card; else one button a line across the card (see
        // DialogButton), so a long row never widens the card past the window (the text above
        // would be cut off).
        GridLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            Layout.fillWidth: columns === 1
            visible: children.length > 0
            columnSpacing: 4
            rowSpacing: 4
            columns: actionRow.rowWidth <= frame.availableWidth ? Math.max(1, children.length) : 1
            readonly property real rowWidth: {
                let w = 0;
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible) w += children[i].implicitWidth + 4;
                return w - 4;
            }
        }
    }
}
