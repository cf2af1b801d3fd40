import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "options": one row per label, the current one marked; a tap closes with its index.
DialogFrame {
    id: dialog

    required property QtObject navigator
    required property var props
    property QtObject model: null

    function prop(name, fallback) {
        const v = props[name];
        return v === undefined || v === null ? fallback : v;
    }

    title: prop("title", "")
    dialogWidth: prop("width", extent.width + leftPadding + rightPadding)

    Repeater {
        model: dialog.prop("options", [])
        delegate: RadioButton {
            required property int index
            required property string modelData
            objectName: "dialogOption" + index
            Layout.fillWidth: true
            text: modelData
            checked: index === dialog.prop("currentIndex", -1)
            onClicked: dialog.navigator.finish(index)
        }
    }
}
