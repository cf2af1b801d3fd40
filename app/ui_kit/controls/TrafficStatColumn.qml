import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// One figure of the daily traffic record: the icon and label in the colour, then the value,
// centred; it takes an equal share of its row.
ColumnLayout {
    id: root

    property string icon
    property string label
    property string value
    property color tint: Theme.accentColor
    property bool dark: Theme.drawsDark
    // The colour as drawn: moved as far as it must to read on the card.
    readonly property color shownTint: (Theme.revision, Theme.readableOn(root.tint, Theme.cardColor))

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    spacing: 4

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 4
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 14
            color: root.shownTint
        }
        Text {
            objectName: "statLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font.pixelSize: 11
            font.weight: Font.Medium
            color: root.shownTint
        }
    }
    Text {
        objectName: "statValue"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.value
        font.pixelSize: 14
        font.weight: 700
        color: (Theme.revision, SkinThemes.theme(root.dark).colors.onSurface)
    }
}
