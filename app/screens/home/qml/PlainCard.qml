import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The plain skin's card: the palette's surface with its large corner radius, `padding` around
// the content.
Rectangle {
    id: card

    property real padding: 16
    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    color: (Theme.revision, Theme.cardColor)
    radius: (Theme.revision, Theme.radiusLarge)

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
