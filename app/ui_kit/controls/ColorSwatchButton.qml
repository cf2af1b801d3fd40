import QtQuick
import Vusk.UiKit

// A round colour swatch of the theme colour picker: the colour with an outline (full and 3 wide
// when selected), the label inside when there is one, else a check when selected. Exposed as a
// button named by the label or the colour's hex digits. A label wider than the circle stretches
// it into a pill of the same height, so that no language's label spills out.
Item {
    id: swatch

    property color colour: "#2563EB"
    property bool selected: false
    // Empty: none.
    property string label
    // None (the default): white or dark text, whichever reads better on the colour.
    property var foreground: null
    signal tapped()

    readonly property var look: (Theme.revision,
        SmallTiles.swatchLook(colour, selected, label,
                              foreground,
                              Theme.textPrimaryColor))

    implicitWidth: look.showLabel ? Math.max(36, Math.ceil(labelText.implicitWidth) + 16) : 36
    implicitHeight: 36
    width: implicitWidth
    height: 36

    Accessible.role: Accessible.Button
    Accessible.name: look.spokenLabel
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: swatch.tapped()

    Rectangle {
        objectName: "swatchCircle"
        anchors.fill: parent
        radius: height / 2
        color: swatch.colour
        border.color: swatch.look.border
        border.width: swatch.look.borderWidth
    }
    Text {
        id: labelText
        objectName: "swatchLabel"
        anchors.centerIn: parent
        visible: swatch.look.showLabel
        text: swatch.label
        color: swatch.look.foreground
        font.pixelSize: 10
    }
    KitIcon {
        objectName: "swatchCheck"
        anchors.centerIn: parent
        visible: swatch.look.showCheck
        icon: "check"
        size: 18
        color: swatch.look.foreground
    }
    // The ink: a circular highlight while pressed.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: swatch.look.foreground
        opacity: tapArea.pressed ? 0.16 : 0
    }
    MouseArea {
        id: tapArea
        objectName: "swatchTap"
        anchors.fill: parent
        onClicked: swatch.tapped()
    }
}
