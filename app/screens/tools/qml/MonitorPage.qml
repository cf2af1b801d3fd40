import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The real-time monitor's body: the rates, the download rate curve over the whole width, the
// core's memory and connections, the run's totals and today's totals. The model is a
// RealtimeMonitorPage.
Item {
    id: root

    required property QtObject model

    readonly property var cards: root.model.cards

    Rectangle {
        anchors.fill: parent
        color: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    }

    component CardPair: Row {
        id: pair
        property int first: 0
        spacing: 12
        // Both cards of a row as tall as the taller one.
        readonly property real cardHeight: Math.max(left.implicitHeight, right.implicitHeight)
        MonitorStatCard {
            id: left
            width: (pair.width - pair.spacing) / 2
            height: pair.cardHeight
            card: root.cards[pair.first]
        }
        MonitorStatCard {
            id: right
            width: (pair.width - pair.spacing) / 2
            height: pair.cardHeight
            card: root.cards[pair.first + 1]
        }
    }

    Flickable {
        id: flick
        objectName: "monitorList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: KitScrollBar {}

        Column {
            id: body
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 12

            CardPair { width: body.width; first: 0 }

            CommonCard {
                objectName: "monitorCurveCard"
                width: body.width
                radius: 12
                implicitHeight: curveColumn.implicitHeight + 32
                Column {
                    id: curveColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        width: parent.width
                        text: root.model.texts.curveTitle
                        color: Theme.textPrimaryColor
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    SparklinePainter {
                        objectName: "monitorCurve"
                        width: parent.width
                        height: 80
                        values: root.model.curve
                        color: Theme.accentColor
                        // Before there is anything to draw (no core, or no traffic yet) the
                        // area says so rather than standing empty.
                        Text {
                            objectName: "monitorCurveEmpty"
                            anchors.centerIn: parent
                            width: parent.width
                            visible: !root.model.curveShown
                            horizontalAlignment: Text.AlignHCenter
                            text: root.model.texts.noData
                            color: Theme.textSecondaryColor
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            CardPair { width: body.width; first: 2 }
            CardPair { width: body.width; first: 4 }
            CardPair { width: body.width; first: 6 }
        }
    }
}
