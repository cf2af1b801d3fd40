import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The DNS-tools view, self-contained and drawn over whatever lies behind it: the name field, the
// record type and the Query button; the result (the fake-ip hint, then the failure, the empty
// answer or the records); then the fake-ip range row and the leak test entry between two
// dividers. Its height is its content's. The DNS query page, the network settings' TUN section
// and the home header's TUN panel show it; in the panel's short room the result goes under the
// second divider instead (`resultLast`), so that it never pushes the rows out of the room. The
// model is a DnsQueryPage.
Item {
    id: root
    objectName: "dnsToolsView"

    required property QtObject model
    readonly property QtObject query: root.model.query
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    // The room kept free on every side.
    property real inset: 16
    // The result under the fake-ip and leak test rows rather than above them.
    property bool resultLast: false

    implicitHeight: column.implicitHeight + 2 * root.inset

    function submit() {
        field.input.focus = false
        root.model.runQuery()
    }

    Binding {
        target: field
        property: "text"
        value: root.model.input
    }
    // The machine's addresses are compared with the range once the view is on screen (once per
    // model, however often it is shown).
    Component.onCompleted: Qt.callLater(() => {
        if (root && root.model)
            root.model.checkConflicts()
    })

    ColumnLayout {
        id: column
        x: root.inset
        y: root.inset
        width: Math.max(0, root.width - 2 * root.inset)
        spacing: 12

        // On a narrow window the field takes its own line above the type and the button.
        GridLayout {
            readonly property bool narrow: root.width < 480
            Layout.fillWidth: true
            columns: narrow ? 2 : 3
            columnSpacing: 8
            rowSpacing: 8
            FormTextField {
                id: field
                objectName: "dnsQueryField"
                Layout.fillWidth: true
                Layout.columnSpan: parent.narrow ? 2 : 1
                hint: root.model.texts.hint
                input.placeholderTextColor: field.secondaryColor
                sidePadding: 12
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                onAccepted: root.submit()
            }
            Connections {
                target: field.input
                function onTextEdited() { root.model.input = field.text }
            }
            ComboBox {
                id: type
                objectName: "dnsQueryType"
                Layout.fillWidth: parent.narrow
                Layout.preferredHeight: field.implicitHeight
                model: root.query.queryTypes
                currentIndex: Math.max(0, root.query.queryTypes.indexOf(root.query.queryType))
                implicitWidth: 100
                onActivated: index => root.query.queryType = root.query.queryTypes[index]
                contentItem: Text {
                    leftPadding: 14
                    text: type.displayText
                    color: field.roles.onSurface
                    font.pixelSize: 14
                    verticalAlignment: Text.AlignVCenter
                }
                indicator: KitIcon {
                    x: type.width - width - 10
                    y: (type.height - height) / 2
                    icon: "expand_more"
                    size: 18
                    color: field.secondaryColor
                }
                background: Rectangle {
                    readonly property var outline: (Theme.revision, FormLooks.formFieldOutline(
                        type.activeFocus, false, field.dark, field.roles))
                    radius: (Theme.revision, Theme.remapRadius(14))
                    color: (Theme.revision, FormLooks.formFieldFill(field.dark, field.roles))
                    border.width: outline.width
                    border.color: outline.color
                }
                popup.background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.cardColor
                    border.width: 1
                    border.color: Theme.borderColor
                }
                delegate: ItemDelegate {
                    required property int index
                    required property string modelData
                    width: type.width
                    highlighted: type.highlightedIndex === index
                    contentItem: Text {
                        text: modelData
                        color: Theme.textPrimaryColor
                        font.pixelSize: 14
                    }
                    background: Rectangle {
                        color: highlighted ? Theme.surfaceVariantColor : "transparent"
                    }
                }
            }
            FilledActionButton {
                id: run
                objectName: "dnsQueryButton"
                Layout.fillWidth: parent.narrow
                Layout.preferredHeight: field.implicitHeight
                label: root.model.texts.query
                isLoading: root.query.loading
                action: root.query.loading ? null : function() { root.submit() }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: !root.resultLast
            visible: root.model.hasResult && !root.resultLast
            sourceComponent: resultView
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.dividerColor
        }
        // The label and its value side by side; on a narrow view the value goes under the label.
        GridLayout {
            readonly property bool narrow: root.width < 480
            Layout.fillWidth: true
            columns: narrow ? 1 : 2
            columnSpacing: 12
            rowSpacing: 2
            Text {
                Layout.fillWidth: parent.narrow
                text: root.model.texts.fakeIpRow
                color: Theme.textPrimaryColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "dnsFakeIpValue"
                Layout.fillWidth: true
                horizontalAlignment: parent.narrow ? Text.AlignLeft : Text.AlignRight
                text: root.model.fakeIpText
                color: root.model.fakeIpConflict ? Theme.dangerColor : root.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Item {
            objectName: "dnsLeakTest"
            Layout.fillWidth: true
            implicitHeight: leak.implicitHeight + 8
            ColumnLayout {
                id: leak
                anchors.left: parent.left
                anchors.right: open.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.model.texts.leakTitle
                    color: Theme.textPrimaryColor
                    font.pixelSize: 14
                }
                Text {
                    Layout.fillWidth: true
                    text: root.model.texts.leakDesc
                    color: root.muted
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            KitIcon {
                id: open
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "open_in_new"
                size: 20
                color: root.muted
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.openLeakTest()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.dividerColor
        }
        Loader {
            Layout.fillWidth: true
            active: root.resultLast
            visible: root.model.hasResult && root.resultLast
            sourceComponent: resultView
        }
    }

    // The result: the fake-ip hint, then the failure, the empty answer or the records.
    Component {
        id: resultView
        ColumnLayout {
            objectName: "dnsQueryResult"
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: root.model.texts.fakeIpOnly
                color: root.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "dnsQueryResultText"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.model.resultText
                color: root.model.resultIsError ? Theme.dangerColor : Theme.textPrimaryColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            ListView {
                objectName: "dnsQueryRecords"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 240)
                visible: count > 0
                clip: true
                spacing: 8
                model: root.model.records
                delegate: RowLayout {
                    required property var modelData
                    width: ListView.view.width
                    spacing: 12
                    Text {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 52
                        text: modelData.type
                        color: (Theme.revision, Styling.accentInk(Theme.accentColor,
                                                                  Theme.drawsDark))
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.data
                        color: Theme.textPrimaryColor
                        font.pixelSize: 14
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: modelData.ttl
                        color: root.muted
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
