import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The root view's top-most layer: the busy indicator, the dialog on top of the root navigator
// and the toast. Its three models are the C++ overlays (QmlToastHost, QmlRootNavigator,
// RootBusyState); this view only shows them and reports taps back.
Item {
    id: overlays

    required property QtObject toasts
    required property QtObject navigator
    required property QtObject busyState

    anchors.fill: parent

    // The shown dialog's properties, read with a fallback so a missing one shows nothing.
    readonly property var dialogProps: navigator.dialogProperties
    function prop(name, fallback) {
        const v = overlays.dialogProps[name];
        return v === undefined || v === null ? fallback : v;
    }

    // ---- busy indicator ----
    Rectangle {
        id: busyLayer
        objectName: "busyIndicator"
        anchors.fill: parent
        visible: overlays.busyState.busy
        color: Qt.rgba(0, 0, 0, 0.18)

        // Swallows input while a run holds the flag.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        BusyIndicator {
            anchors.centerIn: parent
            running: busyLayer.visible
        }
    }

    // ---- dialogs ----
    Item {
        id: dialogLayer
        objectName: "dialogLayer"
        anchors.fill: parent
        visible: opacity > 0
        opacity: overlays.navigator.open ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: overlays.navigator.open ? 150 : 75 }
        }

        Rectangle {
            objectName: "dialogBarrier"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.38)
            MouseArea {
                anchors.fill: parent
                onClicked: overlays.navigator.barrierTapped()
            }
        }

        // A kind with a view of its own in this module, over the content's model.
        Loader {
            id: ownView
            objectName: "dialogView"
            anchors.centerIn: parent
            active: false

            function refresh() {
                const view = overlays.navigator.dialogView.toString();
                if (view.length === 0) {
                    ownView.active = false;
                    ownView.source = "";
                    return;
                }
                ownView.setSource(view, { model: overlays.prop("model", null) });
                ownView.active = true;
            }
            Connections {
                target: overlays.navigator
                function onDialogChanged() { ownView.refresh(); }
            }
            Component.onCompleted: refresh()
        }

        Pane {
            id: dialogCard
            objectName: "dialogCard"
            visible: overlays.navigator.dialogView.toString().length === 0
            anchors.centerIn: parent
            width: Math.min(overlays.prop("width", 320), overlays.width - 32)
            padding: 20
            background: Rectangle {
                color: "white"
                radius: 12
            }

            ColumnLayout {
                width: parent.width
                spacing: 12

                Label {
                    objectName: "dialogTitle"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: overlays.prop("title", "")
                    font.bold: true
                    font.pixelSize: 17
                    wrapMode: Text.Wrap
                }

                // "confirm" and any kind this layer has no view of its own for.
                Label {
                    objectName: "dialogContent"
                    Layout.fillWidth: true
                    Layout.maximumHeight: overlays.prop("maxHeight", 400)
                    visible: text.length > 0
                    clip: true
                    text: overlays.prop("content", "")
                    textFormat: overlays.prop("contentStyled", false) ? Text.StyledText
                                                                      : Text.PlainText
                    wrapMode: Text.Wrap
                }

                // "options": one row per label, the current one marked; yields its index.
                Repeater {
                    model: overlays.navigator.dialogKind === "options"
                           ? overlays.prop("options", []) : []
                    delegate: RadioButton {
                        required property int index
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        checked: index === overlays.prop("currentIndex", -1)
                        onClicked: overlays.navigator.finish(index)
                    }
                }

                // "textInput": the field, its check, and OK with the entered text.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: overlays.navigator.dialogKind === "textInput"
                    spacing: 4
                    TextField {
                        id: inputField
                        objectName: "dialogInput"
                        Layout.fillWidth: true
                        placeholderText: overlays.prop("fieldLabel", "")
                        text: overlays.prop("value", "")
                    }
                    Label {
                        id: inputError
                        objectName: "dialogInputError"
                        Layout.fillWidth: true
                        readonly property QtObject validator: overlays.prop("validator", null)
                        text: validator ? validator.validate(inputField.text) : ""
                        visible: text.length > 0
                        color: "#DC2626"
                        wrapMode: Text.Wrap
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8

                    Button {
                        objectName: "dialogInputReset"
                        visible: overlays.navigator.dialogKind === "textInput"
                                 && overlays.prop("resetText", "").length > 0
                        text: overlays.prop("resetText", "")
                        flat: true
                        onClicked: inputField.text = overlays.prop("resetText", "")
                    }
                    Button {
                        objectName: "dialogInputOk"
                        visible: overlays.navigator.dialogKind === "textInput"
                        enabled: inputError.text.length === 0
                        highlighted: true
                        text: overlays.navigator.confirmText
                        onClicked: overlays.navigator.finish(inputField.text)
                    }

                    // The actions the content names ({"label", "result"}), in their order.
                    Repeater {
                        model: overlays.prop("actions", [])
                        delegate: Button {
                            required property var modelData
                            required property int index
                            objectName: "dialogAction" + index
                            text: modelData.label
                            highlighted: index === overlays.prop("actions", []).length - 1
                            onClicked: overlays.navigator.finish(modelData.result)
                        }
                    }
                    // A dialog without actions of its own can always be closed.
                    Button {
                        objectName: "dialogClose"
                        visible: overlays.prop("actions", []).length === 0
                                 && overlays.navigator.dialogKind !== "textInput"
                                 && overlays.navigator.dialogKind !== "options"
                        text: overlays.navigator.closeText
                        onClicked: overlays.navigator.finish(undefined)
                    }
                }
            }
        }
    }

    // ---- toast ----
    Rectangle {
        id: toast
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: Math.min(toastText.implicitWidth + 32, 360, overlays.width - 32)
        height: toastText.implicitHeight + 20
        radius: 10
        visible: overlays.toasts.visible
        color: overlays.toasts.kind === "error" ? "#B91C1C"
             : overlays.toasts.kind === "success" ? "#15803D" : "#1E293B"

        Text {
            id: toastText
            objectName: "toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 328, overlays.width - 64)
            text: overlays.toasts.text
            color: "white"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        MouseArea {
            anchors.fill: parent
            onClicked: overlays.toasts.dismiss()
        }
    }
}
