import QtQuick
import Vusk.UiKit

// The eye at the end of a password field: shows whether the text is visible and toggles it.
Item {
    id: eye

    property bool visibleText: false
    signal toggled()

    implicitWidth: 28
    implicitHeight: 28

    KitIcon {
        anchors.centerIn: parent
        icon: eye.visibleText ? "visibility_off_outlined" : "visibility_outlined"
        size: 20
        color: (Theme.revision, Theme.textSecondaryColor)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: eye.toggled()
    }
}
