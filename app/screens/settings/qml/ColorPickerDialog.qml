import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "colorPicker": the preview bar, the swatches, the custom-colour field and the actions over a
// ColorPickerModel; the model's answer closes the dialog (the navigator hears it from the model
// it built).
DialogFrame {
    id: dialog

    required property QtObject navigator
    required property var props
    property QtObject model: null

    title: model ? model.title : ""

    Rectangle {
        id: preview
        objectName: "colorPreview"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
        radius: 12
        readonly property bool plain: dialog.model && dialog.model.defaultChosen && !dialog.model.hasDefaultColor
        color: plain || !dialog.model ? Theme.surfaceVariantColor : dialog.model.selected
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: !preview.plain && dialog.model !== null
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: dialog.model ? dialog.model.selected : "transparent" }
                GradientStop { position: 1; color: dialog.model ? Theme.secondaryTone(dialog.model.selected) : "transparent" }
            }
        }
        // Large, as the gradient under it leaves no ink a small text's ratio at both ends.
        Label {
            objectName: "colorPreviewLabel"
            anchors.centerIn: parent
            text: dialog.model ? dialog.model.previewLabel : ""
            font.pixelSize: 19
            font.weight: Font.DemiBold
            color: preview.plain || !dialog.model ? Theme.textPrimaryColor
                                                  : dialog.model.previewInk
        }
    }

    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 2
        spacing: 10
        Repeater {
            model: dialog.model ? dialog.model.swatches : []
            // "Default" in the default colour (the surface tone, in the text colour, when there
            // is none), then the palette colours.
            delegate: ColorSwatchButton {
                required property var modelData
                readonly property bool coloured: modelData.color !== undefined && modelData.color !== null
                objectName: "swatch_" + modelData.key
                colour: coloured ? modelData.color : Theme.surfaceVariantColor
                selected: modelData.marked
                label: modelData.label
                foreground: coloured ? null : Theme.textPrimaryColor
                onTapped: {
                    if (modelData.key === "default")
                        dialog.model.chooseDefault()
                    else
                        dialog.model.choosePalette(modelData.value)
                }
            }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 2
        text: dialog.model ? dialog.model.customLabel : ""
        color: Theme.textSecondaryColor
    }
    KitTextField {
        id: hexField
        objectName: "colorHexField"
        Layout.fillWidth: true
        placeholderText: "FF6A00"
        leftPadding: 28
        maximumLength: 7
        validator: RegularExpressionValidator { regularExpression: /[#0-9a-fA-F]*/ }
        text: dialog.model ? dialog.model.hexText : ""
        invalid: dialog.model ? dialog.model.errorText.length > 0 : false
        onTextEdited: dialog.model.editHex(text)
        onAccepted: dialog.model.confirm()
        Label {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "# "
            color: Theme.textSecondaryColor
        }
    }
    Label {
        objectName: "colorHexError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: dialog.model ? dialog.model.errorText : ""
        color: Theme.dangerColor
        wrapMode: Text.Wrap
        font.pixelSize: 12
    }

    actions: [
        DialogButton {
            objectName: "colorRestore"
            visible: dialog.model && dialog.model.showsRestore
            text: dialog.model ? dialog.model.restoreText : ""
            onClicked: dialog.model.restoreDefault()
        },
        DialogButton {
            objectName: "colorConfirm"
            highlighted: true
            text: dialog.model ? dialog.model.confirmText : ""
            onClicked: dialog.model.confirm()
        }
    ]
}
