import QtQuick
import Vusk.UiKit

// The fastest node's delay: the number and "ms" in the delay's colour on a fill of the same
// colour at 12 %.
Rectangle {
    id: pill
    objectName: "fastestDelayPill"

    property alias text: label.text
    property color tone: "#16A34A"

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 6
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 11
        font.weight: 700
        // The tone moved as far as it must to read on its own tint over the card.
        color: (Theme.revision, Theme.readableOn(pill.tone, Qt.tint(Theme.cardColor, pill.color)))
    }
}
