import QtQuick
import Vusk.UiKit

// The purchase page's periods: the title, then more than two options in a grid of two or three
// columns (by the window width), one or two in a single row of equal cards. Nothing without
// options.
Column {
    id: selector

    property string title
    property var options: []
    property var metrics: ({})
    property bool dark: false
    signal chosen(string period)

    readonly property bool grid: metrics.grid === true
    readonly property int columns: grid ? (metrics.columns || 2) : Math.max(1, options.length)
    readonly property real gap: grid ? (metrics.spacing || 6) : 2 * (metrics.rowPadding || 3)

    visible: options.length > 0
    spacing: 12

    Text {
        objectName: "periodSelectorTitle"
        text: selector.title
        font.pixelSize: 15
        font.weight: 600
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    Flow {
        id: flow
        width: selector.width
        spacing: selector.gap
        Repeater {
            model: selector.options
            PeriodOptionCard {
                required property var modelData
                entry: modelData
                metrics: selector.metrics
                dark: selector.dark
                width: (flow.width - selector.gap * (selector.columns - 1)) / selector.columns
                height: selector.grid
                        ? Math.max(implicitHeight, width / (selector.metrics.aspectRatio || 3))
                        : implicitHeight
                onTapped: selector.chosen(modelData.period)
            }
        }
    }
}
