import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Home

// Two columns: the hero area on the left, a card panel on the right. The panel is 45 % of the
// width held within 340..440; it paints `panelDecoration` and holds `panelContent` stretched to
// its width, centred vertically inside `panelPadding` (the bottom inset added), scrolling when
// taller. The left column holds `leftItems`, the hero (sized from its area, centred and scaled
// down when it does not fit), `modeView` (centred, at most 360 wide) and the bottom inset.
// `topItems` stand above both columns at full width.
Item {
    id: layout
    objectName: "wideHomeLayout"

    property Component topItems: null
    property Component leftItems: null
    // Given the hero size through `size`.
    property Component hero: null
    property Component modeView: null
    property Component panelContent: null
    property Component panelDecoration: null
    property real panelPadding: 16
    property real bottomInset: 0

    readonly property real panelWidth: HomeShells.widePanelWidth(width)
    readonly property real heroSize: HomeShells.wideHeroSize(heroArea.width, heroArea.height)

    Loader {
        id: top
        objectName: "wideTopItems"
        width: parent.width
        sourceComponent: layout.topItems
    }

    Item {
        id: columns
        y: top.item ? top.height : 0
        width: parent.width
        height: parent.height - y

        Item {
            id: left
            objectName: "wideLeftColumn"
            width: parent.width - layout.panelWidth
            height: parent.height

            Loader {
                id: leftTop
                width: parent.width
                sourceComponent: layout.leftItems
            }

            Item {
                id: heroArea
                objectName: "wideHeroArea"
                y: leftTop.item ? leftTop.height : 0
                width: parent.width
                height: Math.max(0, parent.height - y - modeBox.height - layout.bottomInset)

                Loader {
                    id: heroLoader
                    objectName: "wideHero"
                    anchors.centerIn: parent
                    sourceComponent: layout.hero
                    onLoaded: {
                        if (item.hasOwnProperty("size"))
                            item.size = Qt.binding(() => layout.heroSize);
                    }
                    readonly property real fit: item && item.implicitWidth > 0 && item.implicitHeight > 0
                                                ? Math.min(1, heroArea.width / item.implicitWidth,
                                                           heroArea.height / item.implicitHeight)
                                                : 1
                    scale: fit
                }
            }

            Item {
                id: modeBox
                anchors.bottom: parent.bottom
                anchors.bottomMargin: layout.bottomInset
                width: parent.width
                height: mode.item ? mode.height + 18 : 0
                Loader {
                    id: mode
                    objectName: "wideModeView"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(360, parent.width - 48)
                    sourceComponent: layout.modeView
                }
            }
        }

        Item {
            id: panel
            objectName: "widePanel"
            x: left.width
            width: layout.panelWidth
            height: parent.height

            Loader {
                anchors.fill: parent
                sourceComponent: layout.panelDecoration
            }

            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: layout.panelPadding
                anchors.bottomMargin: layout.panelPadding + layout.bottomInset
                contentWidth: width
                contentHeight: Math.max(height, cards.height)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: KitScrollBar {
                    visible: cards.height > scroller.height
                }

                Loader {
                    id: cards
                    objectName: "widePanelContent"
                    width: scroller.width
                    y: Math.max(0, (scroller.height - height) / 2)
                    sourceComponent: layout.panelContent
                }
            }
        }
    }
}
