import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The "Add your own node" sheet's content: the title, the two tabs (Paste Link, Manual Entry)
// and the chosen tab's form over a CustomNodeFormModel. Both action buttons wait while a save
// or an import runs. The content scrolls and keeps clear of the on-screen keyboard.
Flickable {
    id: root
    objectName: "customNodeForm"

    required property QtObject model
    readonly property var texts: model.texts

    implicitWidth: 380
    implicitHeight: 560
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32 + Qt.inputMethod.keyboardRectangle.height
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Text {
            objectName: "customNodeTitle"
            Layout.fillWidth: true
            text: root.texts.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.textPrimaryColor
            elide: Text.ElideRight
        }

        // The two tabs: exactly one selected.
        Rectangle {
            objectName: "customNodeTabs"
            Layout.fillWidth: true
            implicitHeight: 38
            radius: Theme.remapRadius(10)
            color: Theme.surfaceVariantColor
            RowLayout {
                anchors.fill: parent
                anchors.margins: 3
                spacing: 3
                Repeater {
                    model: [root.texts.pasteLink, root.texts.manualEntry]
                    delegate: Rectangle {
                        required property int index
                        required property string modelData
                        objectName: "customNodeTab" + index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: Theme.remapRadius(8)
                        color: root.model.tab === index ? Theme.cardColor : "transparent"
                        border.width: root.model.tab === index ? 1 : 0
                        border.color: Theme.borderColor
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            text: parent.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: root.model.tab === parent.index ? Font.DemiBold : Font.Normal
                            color: root.model.tab === parent.index ? Theme.accentColor
                                                                   : Theme.textSecondaryColor
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.model.tab = parent.index
                        }
                    }
                }
            }
        }

        // ---- Paste Link ----
        ColumnLayout {
            objectName: "customNodePasteTab"
            Layout.fillWidth: true
            visible: root.model.tab === 0
            spacing: 10

            CustomNodeField {
                objectName: "customNodePasteName"
                Layout.fillWidth: true
                label: root.texts.nodeNameOptional
                hint: root.texts.nodeNameHint
                text: root.model.pasteName
                onEdited: (t) => root.model.pasteName = t
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 5 * 18 + 20
                radius: Theme.remapRadius(8)
                color: "transparent"
                border.width: links.activeFocus ? 2 : 1
                border.color: links.activeFocus ? Theme.accentColor : Theme.borderColor
                TextArea {
                    id: links
                    objectName: "customNodeLinks"
                    anchors.fill: parent
                    padding: 10
                    background: null
                    wrapMode: TextEdit.WrapAnywhere
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: 12.5 * 4 / 3
                    color: Theme.textPrimaryColor
                    placeholderText: root.texts.linkHint
                    placeholderTextColor: Qt.rgba(Theme.textSecondaryColor.r,
                                                  Theme.textSecondaryColor.g,
                                                  Theme.textSecondaryColor.b, 0.6)
                    text: root.model.pasteText
                    onTextChanged: if (text !== root.model.pasteText) root.model.pasteText = text
                }
            }
            Text {
                objectName: "customNodePasteHint"
                Layout.fillWidth: true
                text: root.texts.pasteLinkHint
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.textSecondaryColor
            }
            CustomNodeButton {
                objectName: "customNodeParse"
                Layout.fillWidth: true
                text: root.texts.parseAndAdd
                enabled: !root.model.busy
                onClicked: root.model.parseAndAdd()
            }
        }

        // ---- Manual Entry ----
        ColumnLayout {
            objectName: "customNodeManualTab"
            Layout.fillWidth: true
            visible: root.model.tab === 1
            spacing: 10

            CustomNodeField {
                objectName: "customNodeName"
                Layout.fillWidth: true
                label: root.texts.nodeName
                hint: root.texts.nodeNameHint
                text: root.model.name
                onEdited: (t) => root.model.name = t
            }
            CustomNodeChoice {
                objectName: "customNodeProtocol"
                Layout.fillWidth: true
                label: root.texts.protocolType
                options: root.model.protocolLabels
                currentIndex: root.model.protocolIndex
                onActivated: (i) => root.model.setProtocolIndex(i)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                CustomNodeField {
                    objectName: "customNodeServer"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    label: root.texts.serverAddress
                    hint: root.texts.serverAddressHint
                    text: root.model.server
                    onEdited: (t) => root.model.server = t
                }
                CustomNodeField {
                    objectName: "customNodePort"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: root.texts.port
                    hint: "443"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: root.model.port
                    onEdited: (t) => root.model.port = t
                }
            }
            Repeater {
                objectName: "customNodeExtraFields"
                model: root.model.fields
                delegate: ColumnLayout {
                    id: extra
                    required property var modelData
                    objectName: "customNodeExtra_" + modelData.key
                    Layout.fillWidth: true
                    spacing: 4
                    CustomNodeField {
                        visible: extra.modelData.options.length === 0
                        Layout.fillWidth: true
                        label: extra.modelData.label
                        secret: extra.modelData.secret
                        text: extra.modelData.text
                        onEdited: (t) => root.model.setFieldText(extra.modelData.key, t)
                    }
                    CustomNodeChoice {
                        visible: extra.modelData.options.length > 0
                        Layout.fillWidth: true
                        label: extra.modelData.label
                        options: extra.modelData.options
                        currentIndex: Math.max(0, extra.modelData.options.indexOf(extra.modelData.choice))
                        onActivated: (i) => root.model.setFieldChoice(extra.modelData.key,
                                                                      extra.modelData.options[i])
                    }
                }
            }
            CustomNodeButton {
                objectName: "customNodeSave"
                Layout.fillWidth: true
                text: root.texts.saveNode
                enabled: !root.model.busy
                onClicked: root.model.saveNode()
            }
        }
    }
}
