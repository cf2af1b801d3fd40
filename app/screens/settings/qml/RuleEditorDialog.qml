import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// "overrideRuleEditor": the rule type button, the content or provider, the target or sub-rule
// set and, for the address and set types, the two option cards, over a RuleEditorModel. The
// form scrolls inside the frame's content area; Confirm closes it with the finished rule.
DialogFrame {
    id: dialog
    objectName: "ruleEditorDialog"

    // The navigator answers the dialog for a model of its own factory; one given here is told too.
    property QtObject navigator: null
    property var props: ({})
    property QtObject model: null

    readonly property real viewWidth: Window.window ? Window.window.width : 360
    readonly property real viewHeight: Window.window ? Window.window.height : 640
    readonly property size extent: Controls.dialogContentExtent(viewWidth, viewHeight)

    title: model ? model.title : ""
    dialogWidth: extent.width + 40

    Connections {
        target: dialog.model
        function onFinished(result) { if (dialog.navigator) dialog.navigator.finish(result) }
    }

    Flickable {
        id: scroller
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(form.implicitHeight, dialog.extent.height - 120,
                                         dialog.bodyLimit)
        contentWidth: width
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollBar { visible: scroller.contentHeight > scroller.height }

        ColumnLayout {
            id: form
            width: scroller.width
            // Closer in a low window, as the frame's own gaps are.
            spacing: dialog.low ? 8 : 12

            OverrideCompactButton {
                objectName: "ruleTypeButton"
                Layout.fillWidth: true
                text: dialog.model ? dialog.model.typeName : ""
                onClicked: dialog.model.pickType()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: dialog.model && !dialog.model.showsProvider
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: dialog.model ? dialog.model.contentLabel : ""
                    font.pixelSize: 12
                    color: Theme.textSecondaryColor
                }
                KitTextField {
                    objectName: "ruleContentField"
                    Layout.fillWidth: true
                    text: dialog.model ? dialog.model.contentText : ""
                    invalid: dialog.model ? dialog.model.contentError.length > 0 : false
                    onTextEdited: dialog.model.setContentText(text)
                    onAccepted: dialog.model.confirm()
                }
                Label {
                    objectName: "ruleContentError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: dialog.model ? dialog.model.contentError : ""
                    color: Theme.dangerColor
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                }
            }
            RuleChoiceField {
                objectName: "ruleProviderField"
                Layout.fillWidth: true
                visible: dialog.model && dialog.model.showsProvider
                label: dialog.model ? dialog.model.providerLabel : ""
                choices: dialog.model ? dialog.model.providerChoices : []
                value: dialog.model ? dialog.model.providerText : ""
                errorText: dialog.model ? dialog.model.providerError : ""
                onEdited: (text) => dialog.model.setProviderText(text)
            }
            RuleChoiceField {
                objectName: "ruleTargetField"
                Layout.fillWidth: true
                visible: dialog.model && !dialog.model.showsSubRule
                label: dialog.model ? dialog.model.targetLabel : ""
                choices: dialog.model ? dialog.model.targetChoices : []
                value: dialog.model ? dialog.model.targetText : ""
                errorText: dialog.model ? dialog.model.targetError : ""
                onEdited: (text) => dialog.model.setTargetText(text)
            }
            RuleChoiceField {
                objectName: "ruleSubRuleField"
                Layout.fillWidth: true
                visible: dialog.model && dialog.model.showsSubRule
                label: dialog.model ? dialog.model.subRuleLabel : ""
                choices: dialog.model ? dialog.model.subRuleChoices : []
                value: dialog.model ? dialog.model.subRuleText : ""
                errorText: dialog.model ? dialog.model.subRuleError : ""
                onEdited: (text) => dialog.model.setSubRuleText(text)
            }

            RowLayout {
                objectName: "ruleOptionCards"
                Layout.fillWidth: true
                visible: dialog.model && dialog.model.showsOptions
                spacing: 8
                Repeater {
                    model: dialog.model ? [
                        { key: "src", label: dialog.model.srcLabel, on: dialog.model.src },
                        { key: "noResolve", label: dialog.model.noResolveLabel, on: dialog.model.noResolve }
                    ] : []
                    delegate: CommonCard {
                        id: optionCard
                        required property var modelData
                        objectName: "ruleOption_" + modelData.key
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: Math.max(dialog.low ? 36 : 44,
                                                 optionLabel.implicitHeight + (dialog.low ? 12 : 20))
                        type: "plain"
                        selected: modelData.on
                        tappable: true
                        onTapped: modelData.key === "src" ? dialog.model.toggleSrc()
                                                          : dialog.model.toggleNoResolve()
                        Label {
                            id: optionLabel
                            anchors.fill: parent
                            anchors.margins: dialog.low ? 6 : 8
                            text: modelData.label
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 13
                            color: (Theme.revision, Theme.foregroundForAccent(optionCard.color))
                        }
                    }
                }
            }
        }
    }

    actions: [
        DialogButton {
            objectName: "ruleConfirm"
            highlighted: true
            text: dialog.model ? dialog.model.confirmText : ""
            onClicked: dialog.model.confirm()
        }
    ]
}
