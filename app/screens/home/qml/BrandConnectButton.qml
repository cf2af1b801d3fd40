import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The brand skin's connect button, a stack of centred layers: two white halos (the inner one
// brighter once connected), a shadowed white press disc of 0.6 × size, and on it the power icon
// over the state's label (when the disc holds it readably), in the brand colour once connected
// and greys otherwise. A disabled button shows a ring in place of both and takes no tap.
Item {
    id: root
    objectName: "brandConnectButton"

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false
    property real size: 200

    signal pressed()

    readonly property real disc: 0.6 * size
    readonly property color brand: (Theme.revision, HomeShells.brandInk())
    readonly property bool settledOn: isStarted && !isTransitioning
    readonly property string label: ConnectLooks.label(isStarted, isTransitioning)
    readonly property color discShadow: {
        Theme.revision;
        return ConnectLooks.at(ConnectLooks.mix(HomeShells.secondAccent(), "black", 0.4), 0.3);
    }

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (!root.isDisabled) root.pressed()

    Rectangle {
        anchors.centerIn: parent
        width: 0.92 * root.size
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.10)
    }
    Rectangle {
        objectName: "brandInnerHalo"
        anchors.centerIn: parent
        width: 0.76 * root.size
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, root.settledOn ? 0.22 : 0.14)
    }

    ShadowBox {
        anchors.fill: face
        radius: face.radius
        color: root.discShadow
        offsetY: 0.06 * root.disc
        blur: 0.22 * root.disc
    }

    Rectangle {
        id: face
        objectName: "brandPressDisc"
        anchors.centerIn: parent
        width: root.disc
        height: width
        radius: width / 2
        antialiasing: true
        color: "white"
        border.width: (Theme.revision, HomeShells.brandDiscBorder()) ? 1.5 : 0
        border.color: ConnectLooks.at(root.brand, 0.45)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: ConnectLooks.at(root.brand, 0.12)
            visible: tap.pressed
        }

        KitProgressRing {
            objectName: "brandConnectSpinner"
            anchors.centerIn: parent
            width: 0.28 * root.disc
            height: width
            stroke: 3
            color: root.brand
            visible: root.isDisabled
        }

        Column {
            anchors.centerIn: parent
            visible: !root.isDisabled
            spacing: 0.02 * root.disc

            KitIcon {
                objectName: "brandConnectIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "power_settings_new_rounded"
                size: 0.36 * root.disc
                color: root.settledOn ? root.brand : "#7C859A"
            }
            // The label is scaled down to fit the disc, but not below the smallest readable
            // size: a disc too small for it shows the icon alone (the state line under the
            // button says the state, and the button keeps the label as its name).
            Item {
                visible: caption.font.pixelSize * caption.scale >= HomeShells.smallestText
                width: 0.8 * root.disc
                height: caption.height * caption.scale
                Text {
                    id: caption
                    objectName: "brandConnectLabel"
                    anchors.centerIn: parent
                    text: root.label
                    font.pixelSize: HomeShells.brandLabelSize(root.disc)
                    font.weight: 700
                    color: root.settledOn ? root.brand : "#6B7489"
                    maximumLineCount: 1
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                }
            }
        }

        TapHandler {
            id: tap
            enabled: !root.isDisabled
            onTapped: root.pressed()
        }
    }
}
