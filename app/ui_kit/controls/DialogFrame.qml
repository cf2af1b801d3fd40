import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The standard dialog frame: the title, the content (this item's children) and the action row.
Pane {
    id: frame
    objectName: "dialogCard"

    property string title
    property real dialogWidth: 320
    // The buttons, right-aligned in their order.
    default property alias content: body.data
    property alias actions: actionRow.data

    // The navigator's layer narrows it to the window, less 24 px a side.
    implicitWidth: dialogWidth
    padding: 20
    // The stock controls inside (the text field, the options' radios) take the card's colours,
    // so their text stays readable in the dark theme and under a dark skin.
    palette.windowText: Theme.textPrimaryColor
    palette.buttonText: Theme.textPrimaryColor
    palette.text: Theme.textPrimaryColor
    palette.base: Theme.cardColor
    palette.mid: Theme.textSecondaryColor
    palette.placeholderText: Theme.textSecondaryColor
    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.remapRadius(16)
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: frame.title
            color: Theme.textPrimaryColor
            font.bold: true
            font.pixelSize: 18
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 4
        }
        // One row while the buttons fit the card; else one button a line, so a long row never
        // widens the card past the window (the text above would be cut off).
        GridLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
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
