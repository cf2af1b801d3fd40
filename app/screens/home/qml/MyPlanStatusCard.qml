import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The card of a plan that is over (expired, traffic used up, no plan, account suspended): the
// status icon in a tinted square beside its title and detail, the expiry time when the status
// has one, and, but for a suspended account, the button into the purchase in the status colour.
Item {
    id: card

    required property QtObject model
    property bool dark: Theme.drawsDark

    readonly property color tone: (Theme.revision, Theme.remapColor(card.model.statusColor))
    // The card's fill: under a skin the skin's card in both looks (the page behind it may be the
    // skin's bright header); else white in light and a faint glass of the card colour in dark.
    readonly property color surfaceColour: (Theme.revision, Theme.skinActive
        ? Theme.cardColor
        : card.dark ? Qt.rgba(Theme.cardColor.r, Theme.cardColor.g, Theme.cardColor.b, 0.15)
                    : "white")
    // What the title reads on: the fill, or for the glass the card colour it is at most (and
    // then at 8:1, as the home's backdrop under the glass may be far brighter, as the brand
    // gradient is).
    readonly property bool glass: card.dark && !Theme.skinActive
    readonly property color under: (Theme.revision, card.glass
        ? Qt.tint(Theme.cardColor, Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.03))
        : card.surfaceColour)
    // The title and its icon: the status colour moved as far as it must to read on the card
    // (lifted in dark, so a deep red still reads).
    readonly property color titleTone: (Theme.revision,
                                        Theme.readableOn(card.tone, card.under,
                                                         card.glass ? 8 : 4.6))
    // The purchase button: the status colour deepened until its white label reads.
    readonly property color actionFill: (Theme.revision, Theme.readableOn(card.tone, "white", 4.6))
    readonly property color inkOnSurface: card.dark ? "white" : "#1C1B1F"
    readonly property real radius: (Theme.revision, Styling.radiusLargeOr18())

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 32

    BoxShadows {
        anchors.fill: parent
        visible: !Theme.skinActive && !card.dark
        radius: card.radius
        shadows: [{ "color": "#141565C0", "dx": 0, "dy": 4, "blur": 16, "spread": 0 }]
    }
    Rectangle {
        id: surface
        objectName: "myPlanStatusSurface"
        anchors.fill: parent
        radius: card.radius
        color: card.surfaceColour
        border.width: card.dark ? 0 : 1
        border.color: (Theme.revision, Theme.dividerOrColor("#E0E5EC"))
    }
    LinearGradientBox {
        anchors.fill: parent
        visible: card.dark
        cornerRadius: card.radius
        start: Qt.point(0, 0)
        end: Qt.point(1, 1)
        stops: [{position: 0, color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.03)},
                {position: 1, color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.01)}]
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: (Theme.revision, Theme.remapRadius(10))
                color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.10)
                KitIcon {
                    anchors.centerIn: parent
                    icon: card.model.statusIcon
                    size: 20
                    color: card.titleTone
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "myPlanStatusTitle"
                    Layout.fillWidth: true
                    text: card.model.statusTitle
                    color: card.titleTone
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "myPlanStatusDetail"
                    Layout.fillWidth: true
                    text: card.model.statusDetail
                    color: Qt.rgba(card.inkOnSurface.r, card.inkOnSurface.g, card.inkOnSurface.b, 0.7)
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            objectName: "myPlanStatusExpiry"
            visible: card.model.statusHasExpiry
            Layout.fillWidth: true
            spacing: 6
            KitIcon {
                Layout.alignment: Qt.AlignTop
                icon: "calendar_today"
                size: 14
                color: Qt.rgba(card.inkOnSurface.r, card.inkOnSurface.g, card.inkOnSurface.b, 0.7)
            }
            Text {
                Layout.fillWidth: true
                text: card.model.statusExpiryLine
                color: Qt.rgba(card.inkOnSurface.r, card.inkOnSurface.g, card.inkOnSurface.b, 0.7)
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Rectangle {
            objectName: "myPlanStatusAction"
            visible: card.model.statusHasAction
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            radius: (Theme.revision, Theme.remapRadius(10))
            color: card.actionFill
            opacity: actionArea.pressed ? 0.85 : 1
            Row {
                anchors.centerIn: parent
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "shopping_bag"
                    size: 16
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.model.statusActionLabel
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: actionArea
                objectName: "myPlanStatusActionArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.model.pressStatusAction()
            }
        }
    }
}
