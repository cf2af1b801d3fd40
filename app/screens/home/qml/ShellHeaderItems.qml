import QtQuick
import Vusk.Screens.Home

// The banners above a home shell, in order: every entry of the slots' header items that has a
// component, an inset one 10 in from the sides and 8 below the one above. With `tinted` the
// items sit under a HeaderTint of `tint`, which the views that know it draw their texts in.
Column {
    id: header
    objectName: "shellHeaderItems"

    property var items: []
    property bool tinted: false
    property color tint: "white"

    readonly property var shown: (items || []).filter(entry => entry && entry.component)

    Repeater {
        model: header.shown
        delegate: HeaderTint {
            required property var modelData
            readonly property real inset: modelData.inset ? 10 : 0
            color: header.tinted ? header.tint : "transparent"
            width: header.width
            height: loaded.item && loaded.item.visible
                    ? loaded.height + (modelData.inset ? 8 : 0) : 0
            Loader {
                id: loaded
                x: parent.inset
                y: modelData.inset ? 8 : 0
                width: parent.width - 2 * parent.inset
                sourceComponent: modelData.component
            }
        }
    }
}
