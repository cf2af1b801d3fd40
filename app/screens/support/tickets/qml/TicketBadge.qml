import QtQuick
import Vusk.UiKit

// A status or priority pill: the text in its colour on the same colour, faintly.
Rectangle {
    id: badge
    property string text
    property color tone
    property real tint: 0.12
    property int weight: Font.DemiBold

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 6
    color: Qt.rgba(tone.r, tone.g, tone.b, tint)

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        // The tone moved as far as it must to read on its own tint over the card: a small text's
        // 4.5:1, bold or not (bold reads as large only from 18.66 px on).
        color: (Theme.revision, Theme.readableOn(badge.tone, Qt.tint(Theme.cardColor, badge.color)))
        font.pixelSize: 12
        font.weight: badge.weight
    }
}
