import QtQuick
import Vusk.UiKit

// One selector item's content under the sliding glass pill. `content` is drawn where the pill
// is not, in `itemColor`, and inside the pill in the pill's `foreground` (enlarged while the pill
// is lifted), so a pill half way between two items recolours half of each. The content
// component's root declares `property color contentColor` and colours itself with it; it is
// laid over the whole box. Where the scene graph runs shaders the two parts are cut exactly to
// the pill's capsule by a mask; elsewhere by the pill's rectangle and up to four bands around
// it (one content per band).
GlassPillView {
    id: root

    property Component content
    property color itemColor: "white"
    // Room around the box for content that the lifted pill enlarges beyond it.
    readonly property real maskMargin: 16

    // Masked: the outside content whole, less the capsule (no mask while the pill is away).
    Item {
        objectName: "pillOutsideMasked"
        x: -root.maskMargin
        y: -root.maskMargin
        width: root.width + 2 * root.maskMargin
        height: root.height + 2 * root.maskMargin
        visible: root.capsuleMask && root.outsideVisible
        layer.enabled: visible && root.outsideClipped
        layer.effect: PillMask {
            pill: root.pillRect
            margin: root.maskMargin
            invert: 1
            fragmentShader: root.maskShader
        }

        Loader {
            id: maskedOutside
            x: root.maskMargin
            y: root.maskMargin
            width: root.width
            height: root.height
            active: root.capsuleMask
            sourceComponent: root.content
            transform: Matrix4x4 { matrix: root.outsideMatrix }
        }
        Binding {
            target: maskedOutside.item
            property: "contentColor"
            value: root.itemColor
            when: maskedOutside.item !== null
        }
    }

    // Masked: the inside content, cut to the capsule.
    Item {
        objectName: "pillInsideMasked"
        x: -root.maskMargin
        y: -root.maskMargin
        width: root.width + 2 * root.maskMargin
        height: root.height + 2 * root.maskMargin
        visible: root.capsuleMask && root.insideVisible
        layer.enabled: visible
        layer.effect: PillMask {
            pill: root.pillRect
            margin: root.maskMargin
            invert: 0
            fragmentShader: root.maskShader
        }

        Loader {
            id: maskedInside
            x: root.maskMargin
            y: root.maskMargin
            width: root.width
            height: root.height
            active: root.capsuleMask
            sourceComponent: root.content
            transform: Matrix4x4 { matrix: root.insideMatrix }
        }
        Binding {
            target: maskedInside.item
            property: "contentColor"
            value: root.foreground
            when: maskedInside.item !== null
        }
    }

    // Without shaders: up to four bands around the pill (or the whole box, unclipped, while the
    // pill is away).
    Repeater {
        model: root.capsuleMask ? 0 : 4
        Item {
            id: band

            required property int index
            // One band's cut of the content; the bands and the pill together draw it whole.
            property bool cutCopy: true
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

    // Without shaders: the inside content in the pill's rectangle.
    Item {
        id: pillArea
        objectName: "pillInside"
        // The pill's cut of the content; with the bands around it the content shows whole.
        property bool cutCopy: true
        x: root.pillRect.x
        y: root.pillRect.y
        width: root.pillRect.width
        height: root.pillRect.height
        clip: true
        visible: !root.capsuleMask && root.insideVisible

        Loader {
            id: insideContent
            x: -pillArea.x
            y: -pillArea.y
            width: root.width
            height: root.height
            active: !root.capsuleMask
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
