import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "confirm": a title, a text (plain, or styled text shown as given) and the listed actions
// ({"label", "result"}), the last one highlighted; each closes the dialog with its result. A
// content without actions gets Close.
DialogFrame {
    id: dialog

    required property QtObject navigator
    required property var props
    property QtObject model: null

    function prop(name, fallback) {
        const v = props[name];
        return v === undefined || v === null ? fallback : v;
    }
    readonly property var actionList: prop("actions", [])

    title: prop("title", "")
    // The content's width the caller asks for (the confirmation's 300), else the frame's own;
    // the card adds its padding around it.
    dialogWidth: prop("width", extent.width) + leftPadding + rightPadding

    // The frame scrolls a long text, here within the height the caller gives.
    contentMaxHeight: prop("maxHeight", extent.height)

    Label {
        id: contentText
        objectName: "dialogContent"
        Layout.fillWidth: true
        visible: text.length > 0
        text: dialog.prop("content", "")
        textFormat: dialog.prop("contentStyled", false) ? Text.StyledText : Text.PlainText
        color: Theme.textPrimaryColor
        wrapMode: Text.Wrap
        onLinkActivated: link => Controls.openLink(link)
    }

    actions: [
        Repeater {
            model: dialog.actionList
            delegate: DialogButton {
                required property var modelData
                required property int index
                objectName: "dialogAction" + index
                text: modelData.label
                highlighted: index === dialog.actionList.length - 1
                onClicked: dialog.navigator.finish(modelData.result)
            }
        },
        DialogButton {
            objectName: "dialogClose"
            visible: dialog.actionList.length === 0
            text: dialog.navigator.closeText
            onClicked: dialog.navigator.finish(undefined)
        }
    ]
}
