import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The payment method picker: one row per method with its icon, name, fee and (when it refuses
// the amount) its accepted range; refused rows are dimmed and cannot be chosen. The model is a
// PaymentMethodPickerModel; its texts and the choice live there.
Pane {
    id: dialog

    required property QtObject model
    readonly property int dialogWidth: 400
    readonly property color errorColor: Theme.dangerColor
    readonly property color rowBorder: Theme.drawsDark
                                       ? Qt.rgba(Theme.borderColor.r, Theme.borderColor.g,
                                                 Theme.borderColor.b, 0.3)
                                       : Theme.remapColor("#E0E5EC")

    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    padding: 20
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : "white"
        radius: Theme.remapRadius(24)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Text {
            objectName: "pickerTitle"
            Layout.fillWidth: true
            text: dialog.model.title
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.weight: 700
            color: Theme.textPrimaryColor
        }

        ListView {
            id: rows
            objectName: "methodList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight,
                                             Math.max(120, (Window.height > 0 ? Window.height
                                                                              : 680) - 220))
            clip: true
            spacing: 8
            model: dialog.model
            boundsBehavior: Flickable.StopAtBounds
            // Scrolls only when the rows do not fit; the bar then gets its own lane.
            readonly property bool overflows: contentHeight > height + 1
            interactive: overflows
            ScrollBar.vertical: KitScrollBar { visible: rows.overflows }

            delegate: Item {
                id: row
                objectName: "methodRow" + index
                required property int index
                required property string name
                required property string iconUrl
                required property string subtitle
                required property bool accepted
                required property bool selected

                width: ListView.view.width - (rows.overflows ? 12 : 0)
                height: card.implicitHeight + 2
                // A refused row is dimmed and takes no choice: it is disabled as a whole.
                enabled: accepted
                opacity: accepted ? 1 : 0.45

                Rectangle {
                    visible: !Theme.drawsDark && !Theme.skinActive
                    x: card.x
                    y: card.y + 2
                    width: card.width
                    height: card.height
                    radius: card.radius
                    color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                   Theme.accentColor.b, 0.04)
                }
                Rectangle {
                    id: card
                    width: parent.width
                    implicitHeight: content.implicitHeight + 24
                    radius: Theme.remapRadius(12)
                    color: Theme.drawsDark ? Qt.rgba(Theme.textPrimaryColor.r,
                                                     Theme.textPrimaryColor.g,
                                                     Theme.textPrimaryColor.b, 0.04)
                                           : "white"
                    border.width: row.selected ? 2 : 1
                    border.color: row.selected ? Theme.accentColor : dialog.rowBorder

                    RowLayout {
                        id: content
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12

                        Item {
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            Image {
                                id: picture
                                anchors.fill: parent
                                visible: status === Image.Ready
                                source: row.iconUrl
                                sourceSize.width: 56
                                sourceSize.height: 56
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                            }
                            KitIcon {
                                anchors.centerIn: parent
                                visible: picture.status !== Image.Ready
                                icon: "payment"
                                size: 26
                                color: Theme.accentColor
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "methodName"
                                Layout.fillWidth: true
                                text: row.name
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                font.weight: row.selected ? 700 : 400
                                color: row.selected ? Theme.accentColor : Theme.textPrimaryColor
                            }
                            Text {
                                objectName: "methodSubtitle"
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: row.subtitle
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: row.accepted ? Theme.textSecondaryColor : dialog.errorColor
                            }
                        }
                        RadioButton {
                            objectName: "methodRadio"
                            enabled: row.accepted
                            checked: row.selected
                            onClicked: dialog.model.select(row.index)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        z: -1
                        enabled: row.accepted
                        onClicked: dialog.model.select(row.index)
                    }
                }
            }

            footer: Item {
                width: ListView.view.width
                height: notice.visible ? notice.implicitHeight + 8 : 0
                Text {
                    id: notice
                    objectName: "noMethodNotice"
                    y: 8
                    width: parent.width
                    visible: dialog.model.noMethodAccepts
                    text: dialog.model.noMethodText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: dialog.errorColor
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "pickerCancel"
                Layout.fillWidth: true
                implicitHeight: 42
                onClicked: dialog.model.cancel()
                contentItem: Text {
                    text: dialog.model.cancelLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.accentColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: Theme.remapRadius(12)
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.accentColor
                }
            }
            Button {
                objectName: "pickerConfirm"
                Layout.fillWidth: true
                implicitHeight: 42
                enabled: dialog.model.canConfirm
                opacity: enabled ? 1 : 0.5
                onClicked: dialog.model.confirm()
                contentItem: Text {
                    text: dialog.model.confirmLabel
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.onAccentColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: Theme.remapRadius(12)
                    color: parent.down ? Qt.darker(Theme.accentColor, 1.15) : Theme.accentColor
                }
            }
        }
    }
}
