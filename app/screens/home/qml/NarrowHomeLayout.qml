import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// One column: `headerItems`, the hero area taking the height left over, then `body`. The hero
// reserves room for its caption lines (56 + 73.8 × the text scale) and asks for at least
// 0.8 × (reserve + 100); its size follows that room (compact: up to 260 at 42 % of the width,
// else up to 220 at 56 %), and a hero taller than the room makes the area as tall as itself
// rather than being drawn smaller. A column taller than the window is drawn smaller, only as far
// as its smallest text stays readable (10 / 11), and scrolls when it is still taller. With
// `addBottomInset` an empty strip of the bottom inset ends the column.
Flickable {
    id: layout
    objectName: "narrowHomeLayout"

    property Component headerItems: null
    // Given the hero size through `size`.
    property Component hero: null
    property Component body: null
    property bool compactHero: false
    property bool addBottomInset: true
    property real bottomInset: 0
    property real textScale: 1.0

    readonly property real captionReserve: HomeShells.narrowCaptionReserve(textScale)
    readonly property real heroMinHeight: HomeShells.narrowHeroMinHeight(textScale)
    readonly property real strip: addBottomInset ? bottomInset : 0
    readonly property real naturalHeight: header.height + heroMinHeight + bodyLoader.height + strip
    readonly property real shrink: HomeShells.shrinkScale(naturalHeight, height)
    // The height the column leaves the hero.
    readonly property real heroRoom: Math.max(heroMinHeight,
                                              height / shrink - header.height - bodyLoader.height
                                              - strip)
    readonly property real heroSize: HomeShells.narrowHeroSize(width, heroRoom, textScale,
                                                                compactHero)

    contentWidth: width
    contentHeight: column.height * shrink
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: KitScrollBar {
        visible: layout.contentHeight > layout.height
    }

    Column {
        id: column
        width: layout.width
        transformOrigin: Item.Top
        scale: layout.shrink
        x: 0

        Loader {
            id: header
            width: parent.width
            sourceComponent: layout.headerItems
        }

        Item {
            id: heroArea
            objectName: "narrowHeroArea"
            width: parent.width
            height: Math.max(layout.heroRoom, heroLoader.item ? heroLoader.item.implicitHeight : 0)

            Loader {
                id: heroLoader
                objectName: "narrowHero"
                anchors.centerIn: parent
                width: parent.width
                sourceComponent: layout.hero
                onLoaded: {
                    if (item.hasOwnProperty("size"))
                        item.size = Qt.binding(() => layout.heroSize);
                }
            }
        }

        Loader {
            id: bodyLoader
            objectName: "narrowBody"
            width: parent.width
            sourceComponent: layout.body
        }

        Item {
            width: parent.width
            height: layout.strip
        }
    }
}
