import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The card without plan figures: "No subscription information" (nothing to act on), or, after a
// sign-in whose account data could not be fetched, the load failure with its retry. While the
// account loads the retry is disabled and shows a spinner in place of its icon.
Item {
    id: card

    required property QtObject model
    property bool dark: Theme.drawsDark

    readonly property bool failure: card.model.kind === "loadFailure"
    readonly property color inkOnSurface: card.dark ? "white" : "#1C1B1F"
    readonly property color errorColor: card.dark ? "#F2B8B5" : (Theme.revision, Theme.remapColor("#B3261E"))
    readonly property color accent: (Theme.revision, Styling.accentColorOf(card))
    readonly property real radius: (Theme.revision, Styling.radiusLargeOr18())
    // The light card's fill, or the dark card's: a faint white on the home's ground, which is
    // dark but for a skin whose home is its light accent; there the card takes the skin's own
    // card fill, as the plan card does, so that its white ink reads.
    readonly property color lightFill: (Theme.revision, Theme.skinActive ? Theme.cardColor : "white")
    readonly property bool faintFill: card.dark
        && (Theme.revision, Theme.contrastRatio("white", Theme.homeBackground(true))) >= 4.5
    readonly property color darkFill: card.faintFill ? Qt.rgba(1, 1, 1, 0.06)
                                                     : (Theme.revision, Theme.cardColor)
    readonly property color drawnFill: card.dark
        ? Qt.tint((Theme.revision, Theme.homeBackground(true)), card.darkFill) : card.lightFill
    // The faint icon and detail rise only as far as they must to read on the card as drawn (a
    // little over 3:1 and 4.5:1, for the blended edges); the retry's accent moves as far as it
    // must to read as a small text there.
    readonly property real iconOpacity: (Theme.revision,
        Theme.readableOpacity(card.inkOnSurface, card.drawnFill, 0.4, 3.2))
    readonly property real detailOpacity: (Theme.revision,
        Theme.readableOpacity(card.inkOnSurface, card.drawnFill, 0.5, 4.6))
    readonly property color accentInk: (Theme.revision,
        Theme.readableOn(Styling.accentInk(card.accent, card.dark), card.drawnFill, 4.6))

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 36

    // A plate, whole when the home's column is drawn scaled (see RoundedPlate).
    RoundedPlate {
        objectName: "myPlanInfoSurface"
        anchors.fill: parent
        radius: card.radius
        color: card.dark ? card.darkFill : card.lightFill
        borderWidth: 1
        borderColor: card.faintFill ? Qt.rgba(1, 1, 1, 0.08)
                                    : (Theme.revision, Theme.dividerOrColor("#E0E5EC"))
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 16
        spacing: 8

        KitIcon {
            Layout.alignment: Qt.AlignHCenter
            icon: card.failure ? "error_outline" : "cloud_off"
            size: 40
            color: card.failure
                   ? Qt.rgba(card.errorColor.r, card.errorColor.g, card.errorColor.b, 0.8)
                   : Qt.rgba(card.inkOnSurface.r, card.inkOnSurface.g, card.inkOnSurface.b, card.iconOpacity)
        }
        Text {
            objectName: "myPlanInfoTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.failure ? card.model.failureTitle : card.model.noInfoTitle
            color: card.inkOnSurface
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "myPlanInfoDetail"
            visible: !card.failure
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.model.noInfoDetail
            color: Qt.rgba(card.inkOnSurface.r, card.inkOnSurface.g, card.inkOnSurface.b, card.detailOpacity)
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Rectangle {
            id: retry
            objectName: "accountDataRetry"
            visible: card.failure
            enabled: card.model.retryEnabled
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: retryRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: retryArea.pressed ? Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)
                                     : "transparent"
            opacity: retry.enabled ? 1 : 0.6
            Row {
                id: retryRow
                anchors.centerIn: parent
                spacing: 6
                Item {
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    ConnectSpinner {
                        objectName: "accountDataRetrySpinner"
                        anchors.fill: parent
                        visible: card.model.loading
                        stroke: 2
                        color: card.accentInk
                    }
                    KitIcon {
                        anchors.fill: parent
                        visible: !card.model.loading
                        icon: "refresh"
                        size: 16
                        color: card.accentInk
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.model.retryLabel
                    color: card.accentInk
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                id: retryArea
                anchors.fill: parent
                enabled: retry.enabled
                cursorShape: Qt.PointingHandCursor
                onClicked: card.model.retry()
            }
        }
    }
}
