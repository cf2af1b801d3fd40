import QtQuick
import Vusk.UiKit

// A round icon button of the app bar, its stock icon taken through the skin's icon style.
Item {
    id: button

    property string icon
    property color colour: Theme.textPrimaryColor
    // The button's name for assistive technology; stock icons name themselves.
    property string label: Controls.iconLabel(icon, Controls.textRevision)
    signal clicked()

    readonly property var glyph: (Theme.revision, Theme.icon(icon))

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Keys.onSpacePressed: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Controls.alpha(button.colour, area.pressed ? 31 : (area.containsMouse ? 15 : 0))
    }
    Text {
        anchors.centerIn: parent
        text: button.glyph.glyph !== undefined ? button.glyph.glyph : ""
        font.family: button.glyph.family !== undefined ? button.glyph.family : ""
        font.pixelSize: 22
        color: button.colour
        // an arrow that follows the text direction turns round under right-to-left text
        transform: Scale {
            origin.x: 11
            xScale: button.glyph.mirror === true && Qt.application.layoutDirection === Qt.RightToLeft ? -1 : 1
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
