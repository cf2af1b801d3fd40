import QtQuick
import Vusk.UiKit
import Vusk.Screens.Nodes

// The node card's delay badge: a grey bolt before the first test (when asked for), a ring while
// a test runs (with the last good value in the tone at 70 %), else the delay text; the colour at
// 12 % fills it and at 35 % draws its border. "hidden" shows nothing.
Rectangle {
    id: badge
    objectName: "nodeDelayBadge"

    // "hidden", "untested", "testing" or "value".
    property string kind: "hidden"
    property color tone: "#9E9E9E"
    property string text
    // The opaque tone the badge lies on: the card's, or a row tile's where its text reads least.
    property color surface: (Theme.revision, Theme.cardColor)

    // The delay's ink: the tone moved as far as the small bold text needs to read on the
    // badge's fill over that surface; while a test runs the last value is the tone at 70 % over
    // that fill, made to read likewise.
    readonly property color fillOnCard: Qt.tint(badge.surface, badge.color)
    readonly property color ink: (Theme.revision, Theme.readableOn(
        badge.kind === "testing" ? Qt.tint(badge.fillOnCard, Qt.rgba(tone.r, tone.g, tone.b, 0.7))
                                 : badge.tone, badge.fillOnCard, 4.6))

    visible: kind !== "hidden"
    implicitWidth: visible ? content.implicitWidth + 12 : 0
    implicitHeight: (kind !== "hidden") ? 20 : 0
    radius: (Theme.revision, Theme.remapRadius(10))
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            objectName: "nodeDelayBadgeBolt"
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.kind === "untested"
            icon: "bolt"
            size: 13
            // On a light card the grey deepens until the small bolt reads on its pale fill.
            color: Theme.drawsDark ? badge.tone : Theme.readableOn(badge.tone, "white", 3.5)
        }
        NodeDelaySpinner {
            objectName: "nodeDelayBadgeRing"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            running: badge.kind === "testing"
            stroke: 1.5
            color: badge.tone
        }
        Text {
            objectName: "nodeDelayBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            visible: (badge.kind === "value" || badge.kind === "testing") && badge.text !== ""
            text: badge.text
            font.pixelSize: 11
            font.weight: 700
            color: badge.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
