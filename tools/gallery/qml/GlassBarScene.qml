import QtQuick
import Vusk.UiKit

// The floating glass bar's segmented control over a busy backdrop (stripes and a gradient, text
// further up), so that the glass of the track and of the pill has something to bend. The page's
// states press or drag it through the window.
Item {
    id: scene

    // [{icon, selectedIcon, label}]
    property var tabs: []
    property string quality: "ultra"
    property bool dark: Theme.drawsDark
    readonly property alias bar: bar

    GlassGroupHost {
        anchors.fill: parent
        quality: scene.quality

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: scene.dark ? "#0B1024" : "#EEF3FF" }
                GradientStop { position: 1; color: scene.dark ? "#1E3A8A" : "#93C5FD" }
            }
        }
        Column {
            anchors.fill: parent
            Repeater {
                model: Math.ceil(scene.height / 24)
                Rectangle {
                    required property int index
                    width: scene.width
                    height: 24
                    color: index % 2 === 0 ? Qt.rgba(1, 1, 1, scene.dark ? 0.05 : 0.45)
                                           : "transparent"
                    Text {
                        // No text under the bar: its glass bends the stripes only.
                        visible: parent.y + parent.height < scene.height - 120
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12 + (parent.index % 3) * 40
                        // A stripe of the backdrop: in a narrow window it ends in an ellipsis.
                        property bool mayElide: true
                        width: Math.min(implicitWidth, parent.width - x - 12)
                        elide: Text.ElideRight
                        text: "Vusk · 1.2.3.4 · 128 ms · ↑ 2.4 MB/s ↓ 18.6 MB/s"
                        font.pixelSize: 13
                        color: scene.dark ? "#C7D2FE" : "#1E3A8A"
                        opacity: 0.85
                    }
                }
            }
        }
        GlassSegmentedControl {
            id: bar
            objectName: "glassBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 29
            width: Math.min(implicitWidth, scene.width - 42)
            height: implicitHeight
            tabs: scene.tabs
            glassOn: true
            quality: scene.quality
            dark: scene.dark
            onActivated: (index) => selectedIndex = index
        }
    }
}
