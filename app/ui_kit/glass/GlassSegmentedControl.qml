import QtQuick
import Vusk.UiKit

// The pill-shaped segmented control of the floating glass tab bar: a row of navigation tiles on
// a rounded track with a sliding selection pill that follows the finger, stretches past the
// ends, springs into place and reports the chosen index through activated(index). The owner
// sets selectedIndex itself.
//
// The track's surface and the hover highlight may be the owner's pieces, handed in as
// components: `trackSurface`'s root fills the track and declares glassOn, glassSettings and
// shadows; `highlight`'s root fills one segment and declares intensity. Without a surface the
// track is a glass surface view while the glass is on; without a highlight none is drawn.
Item {
    id: control

    // [{icon, selectedIcon, label}]
    property var tabs: []
    property int selectedIndex: 0
    // A glass scope lies above the control.
    property bool glassOn: false
    property string quality: "standard"
    property bool dark: Theme.drawsDark
    property real textScale: 1
    property int direction: Qt.application.layoutDirection
    property Component trackSurface: null
    property Component highlight: null

    signal activated(int index)
    // The segment under a drag or a flick changed (a light selection click where there is one).
    signal selectionFeedback()

    readonly property alias motion: motion
    readonly property int count: tabs ? tabs.length : 0
    readonly property bool rightToLeft: direction === Qt.RightToLeft
    readonly property var trackLook: (Theme.revision,
                                      SegmentedLooks.trackLook(control.dark, control.glassOn,
                                                               control.quality))
    readonly property real labelPixelSize: 10 * textScale
    readonly property real labelSlotHeight: Math.ceil(labelPixelSize * 1.45)

    implicitWidth: count * 86 + 16
    implicitHeight: 10 * textScale + 52

    // The labels measured at the unscaled style.
    Item {
        id: measures
        visible: false
        property real widest: {
            let w = 0;
            for (let i = 0; i < measureRepeater.count; ++i) {
                const t = measureRepeater.itemAt(i);
                if (t) w = Math.max(w, t.implicitWidth);
            }
            return w;
        }
        Repeater {
            id: measureRepeater
            model: control.tabs
            Text {
                required property var modelData
                text: modelData.label || ""
                font.pixelSize: control.labelPixelSize
                font.weight: 500
            }
        }
    }

    // The track: grows with the lift and is pulled sideways past the ends.
    Item {
        id: track
        objectName: "segmentedTrack"
        x: motion.trackRect.x
        y: motion.trackRect.y
        width: motion.trackRect.width
        height: motion.trackRect.height

        Loader {
            id: surfaceLoader
            anchors.fill: parent
            active: control.trackSurface !== null || control.glassOn
            sourceComponent: control.trackSurface !== null ? control.trackSurface : ownSurface
        }
        Component {
            id: ownSurface
            GlassSurfaceView {
                objectName: "segmentedTrackGlass"
                property bool glassOn: true
            }
        }
        Binding {
            target: surfaceLoader.item
            property: "glassOn"
            value: control.glassOn
            when: surfaceLoader.item !== null
        }
        Binding {
            target: surfaceLoader.item
            property: "glassSettings"
            value: control.trackLook.glass
            when: surfaceLoader.item !== null
        }
        Binding {
            target: surfaceLoader.item
            property: "shadows"
            value: control.trackLook.shadows
            when: surfaceLoader.item !== null
        }
        Rectangle {
            objectName: "segmentedTrackFill"
            anchors.fill: parent
            anchors.margins: 4
            radius: Math.min(width, height) / 2
            color: control.trackLook.fill
            Behavior on color { ColorAnimation { duration: 200 } }
        }
    }

    // Inside the track's padding: the highlight, the pill and the labels.
    Item {
        id: box
        x: 4
        y: 4
        width: Math.max(control.width - 8, 0)
        height: Math.max(control.height - 8, 0)

        Loader {
            id: highlightLoader
            x: motion.highlightLeft
            width: motion.pillWidth
            height: box.height
            active: control.highlight !== null
            sourceComponent: control.highlight
        }
        Binding {
            target: highlightLoader.item
            property: "intensity"
            value: motion.hoverOpacity
            when: highlightLoader.item !== null
        }

        SegmentPillTint {
            objectName: "segmentPillTint"
            rect: motion.pillRect
            t: motion.press
            onGlass: control.glassOn
            dark: control.dark
        }
        SegmentPillGlass {
            objectName: "segmentPillGlass"
            rect: motion.pillRect
            t: motion.press
            dark: control.dark
        }

        Component {
            id: tilesRow
            Item {
                id: row
                property int placement: GlassPillView.Both
                Repeater {
                    model: control.tabs
                    Item {
                        id: slot
                        required property var modelData
                        required property int index
                        x: control.rightToLeft
                           ? box.width - motion.inset - (index + 1) * motion.slotWidth
                           : motion.inset + index * motion.slotWidth
                        width: motion.slotWidth
                        height: box.height

                        NavDestinationTile {
                            // Leaning towards a drag: a share of a slot towards the pointer.
                            x: (control.rightToLeft ? -1 : 1) * (motion.itemLeans[slot.index] ?? 0)
                               * motion.slotWidth
                            width: parent.width
                            height: parent.height
                            index: slot.index
                            icon: slot.modelData.icon || ""
                            selectedIcon: slot.modelData.selectedIcon || ""
                            label: slot.modelData.label || ""
                            selected: slot.index === control.selectedIndex
                            placement: row.placement
                            position: motion.position
                            pillWidth: motion.pillWidth
                            pillStretch: motion.speedStretch
                            pillLift: motion.press
                            labelSlotHeight: control.labelSlotHeight
                            labelFont: Qt.font({pixelSize: control.labelPixelSize * motion.labelScale,
                                                weight: selected ? 600 : 500})
                            labelCut: {
                                motion.slotWidth, motion.labelScale;
                                const m = measureRepeater.itemAt(slot.index);
                                return m ? motion.labelOverflows(m.implicitWidth) : false;
                            }
                            quality: control.quality
                            dark: control.dark
                            direction: control.direction
                            // The tile's own action (keys, assistive tools) chooses it too.
                            onTapped: control.activated(slot.index)
                        }
                    }
                }
            }
        }
        Loader {
            objectName: "segmentedLabels"
            anchors.fill: parent
            sourceComponent: tilesRow
            onLoaded: item.placement = Qt.binding(() => control.glassOn ? GlassPillView.Outside
                                                                        : GlassPillView.Both)
        }
        SegmentPillLens {
            objectName: "segmentPillLens"
            visible: control.glassOn
            rect: motion.pillRect
            t: motion.press
            onGlass: control.glassOn
            dark: control.dark
            content: Component {
                Loader {
                    sourceComponent: tilesRow
                    onLoaded: item.placement = GlassPillView.Inside
                }
            }
        }
    }

    GlassSegmentedMotion {
        id: motion
        objectName: "segmentedMotion"
        anchors.fill: parent
        count: control.count
        selectedIndex: control.selectedIndex
        rightToLeft: control.rightToLeft
        widestLabel: measures.widest
        labelSize: control.labelPixelSize
        onActivated: (index) => control.activated(index)
        onSelectionFeedback: control.selectionFeedback()
    }
}
