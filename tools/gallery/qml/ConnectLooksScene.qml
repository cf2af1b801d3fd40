import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The four connect looks side by side in one connect state: in a row on a wide window, two by
// two on a narrow one.
Item {
    id: scene

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false

    readonly property int columns: width >= 720 ? 4 : 2
    readonly property int rows: 4 / columns
    readonly property real cell: Math.min(width / columns, height / rows)
    readonly property real lookSize: Math.min(0.88 * cell, 220)

    Grid {
        anchors.centerIn: parent
        columns: scene.columns

        Repeater {
            model: ["LockRingConnectButton", "GradientPowerButton", "ConnectOrb",
                    "GlowingButtonLook"]
            delegate: Item {
                required property string modelData
                width: scene.cell
                height: scene.cell

                Loader {
                    anchors.centerIn: parent
                    source: "qrc:/Vusk/Screens/Home/qml/" + parent.modelData + ".qml"
                    onLoaded: {
                        item.size = Qt.binding(() => scene.lookSize);
                        item.isStarted = Qt.binding(() => scene.isStarted);
                        item.isTransitioning = Qt.binding(() => scene.isTransitioning);
                        item.isDisabled = Qt.binding(() => scene.isDisabled);
                    }
                }
            }
        }
    }
}
