import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The plain skin's connect bar, 48 high: the accent to connect (also while a change runs),
// danger at 10 % to disconnect. While disabled it shows a spinner and takes no tap.
Rectangle {
    id: bar

    property bool isStarted: false
    property bool isTransitioning: false
    property bool isDisabled: false

    signal pressed()

    readonly property var look: (Theme.revision,
                                 PlainLooks.connectBar(bar.isStarted, bar.isTransitioning,
                                                       bar.isDisabled, Theme.accentColor,
                                                       Theme.onAccentColor, Theme.dangerColor))

    implicitWidth: 320
    implicitHeight: 48
    radius: (Theme.revision, Theme.radiusMedium)
    antialiasing: true
    color: look.fill
    Behavior on color { ColorAnimation { duration: 200 } }
    Accessible.role: Accessible.Button
    Accessible.name: look.label
    Accessible.onPressAction: if (bar.look.tappable) bar.pressed()

    ConnectSpinner {
        objectName: "plainConnectSpinner"
        anchors.centerIn: parent
        width: 20
        height: 20
        stroke: 2.4
        color: bar.look.foreground
        visible: bar.look.spinner
    }
    Row {
        objectName: "plainConnectContent"
        anchors.centerIn: parent
        spacing: 8
        visible: !bar.look.spinner
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "power_settings_new"
            size: 20
            color: bar.look.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: bar.look.label
            font.pixelSize: 16
            font.weight: 600
            color: bar.look.foreground
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    TapHandler {
        enabled: bar.look.tappable
        onTapped: bar.pressed()
    }
}
