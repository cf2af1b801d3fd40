import QtQuick
import Vusk.UiKit

// The account pages' logo mark when the app icon cannot be shown: the accent fill holding a
// bolt in the colour on the accent.
Rectangle {
    id: root

    property real size: 64

    width: size
    height: size
    radius: (Theme.revision, Theme.remapRadius(size * 0.25))
    color: (Theme.revision, Theme.accentColor)

    KitIcon {
        objectName: "logoBolt"
        anchors.centerIn: parent
        icon: "bolt"
        size: root.size * FormLooks.logoIconShare
        color: (Theme.revision, Theme.onAccentColor)
    }
}
