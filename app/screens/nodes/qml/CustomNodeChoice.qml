import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// A choice list of the own-node form: a label over an outlined box in the theme's colours.
ColumnLayout {
    id: root

    property string label
    property var options: []
    property int currentIndex: 0
    readonly property alias box: box
    signal activated(int index)

    spacing: 4

    Text {
        Layout.fillWidth: true
        visible: root.label.length > 0
        text: root.label
        elide: Text.ElideRight
        font.pixelSize: 12
        color: Theme.textSecondaryColor
    }
    ComboBox {
        id: box
        objectName: "customNodeChoiceBox"
        Layout.fillWidth: true
        // A long choice (a protocol with its description) takes a second line.
        implicitHeight: Math.max(40, choiceText.implicitHeight + 12)
        model: root.options
        currentIndex: root.currentIndex
        onActivated: (i) => root.activated(i)
        palette.text: Theme.textPrimaryColor
        palette.buttonText: Theme.textPrimaryColor
        palette.windowText: Theme.textPrimaryColor
        palette.base: Theme.cardColor
        palette.window: Theme.cardColor
        palette.button: Theme.cardColor
        palette.highlight: Theme.accentColor
        palette.highlightedText: Theme.onAccentColor
        contentItem: Text {
            id: choiceText
            leftPadding: 10
            rightPadding: 30
            text: box.displayText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            color: Theme.textPrimaryColor
        }
        indicator: KitIcon {
            x: box.width - width - 8
            y: (box.height - height) / 2
            icon: "keyboard_arrow_down"
            size: 20
            color: Theme.textSecondaryColor
        }
        background: Rectangle {
            radius: Theme.remapRadius(8)
            color: "transparent"
            border.width: box.activeFocus ? 2 : 1
            border.color: box.activeFocus ? Theme.accentColor : Theme.borderColor
        }
    }
}
