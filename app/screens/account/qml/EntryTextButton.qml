import QtQuick
import Vusk.UiKit

// A text button of the account entry pages: the accent label, dimmed while disabled.
Text {
    id: link

    property bool active: true
    signal clicked()

    font.pixelSize: 14
    font.weight: Font.DemiBold
    color: (Theme.revision, Styling.accentInk(Theme.accentColor, Theme.drawsDark))
    opacity: link.active ? 1 : 0.45
    elide: Text.ElideRight

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        enabled: link.active
        cursorShape: link.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: link.clicked()
    }
}
