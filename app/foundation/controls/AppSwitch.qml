import QtQuick
import QtQuick.Controls.Basic

// The switch of the two control styles: "ios" is tinted with the palette's success colour when
// on; "standard" is the toolkit's own switch with its default colours. It shows `checked` and
// calls `changeHandler` with the new value; without a handler it is read-only.
Item {
    id: root
    property string controlStyle: "standard"
    property bool checked: false
    // The ios palette's success colour for the theme's brightness (bound by the theme).
    property color successColor: "#34C759"
    property var changeHandler: null
    readonly property Item control: loader.item

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.controlStyle === "ios" ? iosSwitch : standardSwitch
    }

    Component {
        id: standardSwitch
        Switch {
            checked: root.checked
            enabled: root.changeHandler !== null
            onToggled: root.changeHandler(checked)
        }
    }

    Component {
        id: iosSwitch
        Switch {
            id: ios
            checked: root.checked
            enabled: root.changeHandler !== null
            onToggled: root.changeHandler(checked)
            readonly property color trackColor: checked ? root.successColor : "#E9E9EB"
            indicator: Rectangle {
                implicitWidth: 51
                implicitHeight: 31
                x: ios.leftPadding
                y: ios.topPadding + (ios.availableHeight - height) / 2
                radius: height / 2
                color: ios.trackColor
                Rectangle {
                    x: ios.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 27
                    height: 27
                    radius: 13.5
                    color: "white"
                }
            }
        }
    }
}
