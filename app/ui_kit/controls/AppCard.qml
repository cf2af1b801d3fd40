import QtQuick
import Vusk.UiKit

// A selectable text card (the proxies page's group names).
CommonCard {
    id: appCard

    property string label

    type: "plain"
    radius: 12
    tappable: true
    implicitWidth: text.implicitWidth + 24
    implicitHeight: text.implicitHeight + 24

    Text {
        id: text
        x: 12
        y: 12
        text: appCard.label
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Theme.textPrimaryColor
    }
}
