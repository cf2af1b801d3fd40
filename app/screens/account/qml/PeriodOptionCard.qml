import QtQuick
import Vusk.UiKit

// One period of the purchase page: the state icon and label, then the price (the struck
// original and the price after the coupon on the selected card). The whole card is one tap.
Item {
    id: option

    // A period option: period, label, price, selected, struck, priceText, originalText.
    required property var entry
    // periodMetrics of the page.
    property var metrics: ({})
    property bool dark: false
    signal tapped()

    readonly property bool selected: entry.selected === true
    readonly property real pad: metrics.innerPadding !== undefined ? metrics.innerPadding : 6
    readonly property color inkOnAccent: (Theme.revision, Theme.onAccentColor)
    readonly property color accent: (Theme.revision, Theme.accentColor)
    readonly property real radius: dark ? (metrics.radiusDark || 8) : (metrics.radiusLight || 12)

    implicitHeight: content.implicitHeight + 2 * pad + 8

    BoxShadows {
        visible: !Theme.skinActive && (option.selected || !option.dark)
        anchors.fill: parent
        radius: option.radius
        shadows: [{color: Qt.rgba(option.accent.r, option.accent.g, option.accent.b,
                                  option.selected ? 0.3 : 0.04),
                   dx: 0, dy: 2, blur: option.dark ? 4 : 8, spread: 0}]
    }
    Rectangle {
        anchors.fill: parent
        radius: option.radius
        visible: !option.selected
        color: (Theme.revision, option.dark ? Theme.surfaceVariantColor : "white")
        border.width: 1
        border.color: (Theme.revision, option.dark ? Theme.borderColor : Theme.remapColor("#E0E5EC"))
    }
    LinearGradientBox {
        anchors.fill: parent
        visible: option.selected
        cornerRadius: option.radius
        stops: (Theme.revision, [{position: 0, color: Theme.accentColor},
                                 {position: 1, color: Theme.accentSecondaryColor}])
    }
    Rectangle {
        anchors.fill: parent
        visible: option.selected
        radius: option.radius
        color: "transparent"
        border.width: 1.5
        border.color: option.accent
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: option.width - 2 * option.pad
        spacing: option.metrics.gap || 3
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: option.metrics.gap || 3
            width: Math.min(implicitWidth, content.width)
            KitIcon {
                id: stateIcon
                anchors.verticalCenter: parent.verticalCenter
                icon: option.selected ? "check_circle" : "circle_outlined"
                size: option.metrics.iconSize || 14
                color: (Theme.revision, option.selected ? option.inkOnAccent : Theme.textSecondaryColor)
            }
            Text {
                objectName: "periodLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, content.width - stateIcon.width - 3)
                text: option.entry.label
                font.pixelSize: option.metrics.labelSize || 11
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: (Theme.revision, option.selected ? option.inkOnAccent : Theme.textSecondaryColor)
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: option.metrics.struckGap || 4
            Text {
                objectName: "periodOriginalPrice"
                visible: option.entry.struck === true
                anchors.baseline: price.baseline
                text: option.entry.originalText
                font.pixelSize: option.metrics.struckSize || 9
                font.strikeout: true
                color: Qt.rgba(option.inkOnAccent.r, option.inkOnAccent.g, option.inkOnAccent.b, 0.7)
            }
            Text {
                id: price
                objectName: "periodPrice"
                text: option.entry.priceText
                font.pixelSize: option.metrics.priceSize || 13
                font.bold: true
                color: option.selected ? option.inkOnAccent : option.accent
            }
        }
    }
    TapHandler {
        onTapped: option.tapped()
    }
}
