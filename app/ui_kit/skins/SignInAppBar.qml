import QtQuick
import Vusk.UiKit

// The sign-in page's app bar: toolbar height 56, no elevation, the language picker leading
// (8 from the left), then the support action when there is one and a trailing gap of 12.
// `systemStyle` is the system overlay's style ("lightContent" over a dark page).
Item {
    id: bar
    objectName: "signInAppBar"

    required property QtObject parts
    property color barColor: "transparent"
    // The support action's tint; undefined: untinted.
    property var supportTint: undefined
    property string systemStyle: "darkContent"

    width: parent ? parent.width : 0
    height: 56

    Rectangle {
        anchors.fill: parent
        color: bar.barColor
    }
    Loader {
        objectName: "languagePickerSlot"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: bar.parts.languagePicker
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Loader {
            id: support
            objectName: "supportActionSlot"
            active: bar.parts.supportAction !== null
            visible: active
            sourceComponent: bar.parts.supportAction
            onLoaded: if (bar.supportTint !== undefined && item.iconTint !== undefined)
                          item.iconTint = Qt.binding(() => bar.supportTint)
        }
    }
}
