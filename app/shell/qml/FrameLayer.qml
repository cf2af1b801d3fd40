import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The window frame layer of the frameless main window: a 40-pixel band on top with the title
// bar in it, the screen below filling the rest, and the eight resize handles around the edge.
// Its model is a FrameLayerModel, whose title bar model drives the kit's DesktopTitleBar. Ctrl+W
// hides the window to the tray, or quits the client when there is no tray to come back from.
Item {
    id: frame

    required property QtObject model
    // The application's brightness: the title bar follows it.
    property bool dark: false
    // The routed screen goes below the band.
    default property alias content: screenSlot.data

    clip: true

    // Ctrl+W over the whole window's content: hidden to the tray, or quit without one.
    CloseWindowShortcut {
        anchors.fill: parent
        action: frame.model

        Column {
            anchors.fill: parent

            Item {
                id: band
                width: parent.width
                height: frame.model.bandHeight
            }
            Item {
                id: screenSlot
                objectName: "screenSlot"
                width: parent.width
                height: Math.max(0, parent.height - band.height)
            }
        }

        DesktopTitleBar {
            x: 0
            y: 0
            width: frame.width
            model: frame.model.titleBar
            dark: frame.dark
            // The brand header at the bar's left edge: the app icon and the display name.
            leading: Component {
                BrandHeader {
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: frame.dark ? "#E6E9F2" : "#1B2140"
                }
            }
        }

        // The compact-window tab on the right edge, halfway down the screen below the band:
        // rounded towards the content, flush with the window's edge.
        Loader {
            objectName: "compactTabSlot"
            active: frame.model.compactTab !== null
            anchors.right: parent.right
            y: band.height + Math.max(0, (screenSlot.height - height) / 2)
            z: 1
            sourceComponent: CompactToggleTab {
                objectName: "compactToggleTab"
                model: frame.model.compactTab
                dark: frame.dark
            }
        }

        // The handles sit above everything; a press starts the resize and still reaches what lies
        // beneath.
        Repeater {
            model: frame.model.resizeEdges
            MouseArea {
                required property string modelData
                readonly property rect area: frame.model.handleRect(modelData, frame.width, frame.height)
                objectName: "resize_" + modelData
                x: area.x
                y: area.y
                width: area.width
                height: area.height
                hoverEnabled: true
                cursorShape: frame.model.handleCursor(modelData)
                onPressed: mouse => {
                    frame.model.startResize(modelData);
                    mouse.accepted = false;
                }
            }
        }

        // A constant layer over the whole window with its content centred; empty in this build.
        Item {
            objectName: "overFrame"
            anchors.fill: parent
        }
    }
}
