import QtQuick
import Vusk.UiKit

// One selector item's content under the sliding glass pill. `content` is drawn where the pill
// is not, in `itemColor`, and inside the pill in the pill's `foreground` (enlarged while the pill
// is lifted), so a pill half way between two items recolours half of each. The content
// component's root declares `property color contentColor` and colours itself with it; it is
// made once per band and once for the pill and laid over the whole box.
GlassPillView {
    id: root

    property Component content
    property color itemColor: "white"

    // Up to four bands around the pill (or the whole box, unclipped, while the pill is away).
    Repeater {
        model: 4
        Item {
            id: band

            required property int index
            readonly property bool whole: !root.outsideClipped && index === 0
            readonly property rect area: whole ? Qt.rect(0, 0, root.width, root.height)
                                               : index < root.outsideBands.length
                                                 ? root.outsideBands[index] : Qt.rect(0, 0, 0, 0)

            x: area.x
            y: area.y
            width: area.width
            height: area.height
            clip: !whole
            visible: root.outsideVisible && area.width > 0 && area.height > 0

            Loader {
                id: outsideContent
                x: -band.x
                y: -band.y
                width: root.width
                height: root.height
                sourceComponent: root.content
                transform: Matrix4x4 { matrix: root.outsideMatrix }
            }
            Binding {
                target: outsideContent.item
                property: "contentColor"
                value: root.itemColor
                when: outsideContent.item !== null
            }
        }
    }

    Item {
        id: pillArea
        objectName: "pillInside"
        x: root.pillRect.x
        y: root.pillRect.y
        width: root.pillRect.width
        height: root.pillRect.height
        clip: true
        visible: root.insideVisible

        Loader {
            id: insideContent
            x: -pillArea.x
            y: -pillArea.y
            width: root.width
            height: root.height
            sourceComponent: root.content
            transform: Matrix4x4 { matrix: root.insideMatrix }
        }
        Binding {
            target: insideContent.item
            property: "contentColor"
            value: root.foreground
            when: insideContent.item !== null
        }
    }
}
