import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The top-up page: the balance card, the preset tiles in two columns, the custom amount field
// (its edits filtered by the model), Recharge Now and the note, in one scrolling column.
Rectangle {
    id: page
    objectName: "topUpPage"

    // TopUpPageModel
    required property QtObject model
    // The shell's floating bar reserves this much at the bottom.
    property real bottomInset: 0
    // A pushed page shows a back button that asks its host to close it.
    property bool backShown: false
    signal backRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    readonly property bool plainLight: (Theme.revision, !darkTheme && !Theme.skinActive)

    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor : Theme.remapColor("#FAFBFD")))

    Item {
        id: appBar
        width: page.width
        height: 56
        AppBarIconButton {
            id: backButton
            objectName: "topUpBack"
            visible: page.backShown
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            icon: "arrow_back"
            onClicked: page.backRequested()
        }
        Text {
            objectName: "topUpTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: page.backShown ? backButton.x + backButton.width + 4 : 16
            width: parent.width - x - 16
            text: page.model.title
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            color: (Theme.revision, Theme.textPrimaryColor)
        }
    }

    Flickable {
        id: scroller
        anchors.top: appBar.bottom
        anchors.bottom: page.bottom
        width: page.width
        clip: true
        contentWidth: width
        contentHeight: column.height + 40 + page.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollBar { visible: scroller.contentHeight > scroller.height }

        Column {
            id: column
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 0

            Item {
                id: balanceCard
                objectName: "topUpBalanceCard"
                width: column.width
                height: 110
                readonly property real cardRadius: (Theme.revision, Theme.remapRadius(20))
                BoxShadows {
                    visible: page.plainLight
                    anchors.fill: parent
                    radius: balanceCard.cardRadius
                    shadows: (Theme.revision, [{color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                                               Theme.accentColor.b, 0.3),
                                                dx: 0, dy: 4, blur: 14, spread: 0}])
                }
                LinearGradientBox {
                    anchors.fill: parent
                    cornerRadius: balanceCard.cardRadius
                    stops: (Theme.revision, [{position: 0, color: Theme.accentColor},
                                             {position: 1, color: Theme.accentSecondaryColor}])
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 20
                    width: parent.width - 40
                    spacing: 6
                    Text {
                        width: parent.width
                        text: page.model.balanceLabel
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        color: (Theme.revision, Theme.onAccentColor)
                        opacity: 0.85
                    }
                    Text {
                        objectName: "topUpBalance"
                        width: parent.width
                        text: page.model.balanceText
                        font.pixelSize: 32
                        font.weight: 700
                        elide: Text.ElideRight
                        color: (Theme.revision, Theme.onAccentColor)
                    }
                }
            }

            Item { width: 1; height: 24 }
            Text {
                width: column.width
                text: page.model.selectLabel
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            Item { width: 1; height: 12 }

            Grid {
                id: tiles
                objectName: "topUpPresets"
                columns: 2
                spacing: 12
                Repeater {
                    model: page.model.presets
                    Rectangle {
                        id: tile
                        required property var modelData
                        required property int index
                        objectName: "topUpPreset" + index
                        width: (column.width - 12) / 2
                        height: 56
                        radius: (Theme.revision, Theme.remapRadius(12))
                        color: (Theme.revision, modelData.selected
                                ? Theme.accentColor
                                : (page.darkTheme ? Theme.cardColor : "#FFFFFF"))
                        border.width: modelData.selected ? 0 : 1
                        border.color: (Theme.revision, page.darkTheme
                                       ? Qt.rgba(Theme.borderColor.r, Theme.borderColor.g,
                                                 Theme.borderColor.b, 0.3)
                                       : Theme.remapColor("#E0E5EC"))
                        Text {
                            anchors.centerIn: parent
                            text: tile.modelData.text
                            font.pixelSize: 18
                            font.weight: 600
                            color: (Theme.revision, tile.modelData.selected ? Theme.onAccentColor
                                                                            : Theme.textPrimaryColor)
                        }
                        TapHandler { onTapped: page.model.selectPreset(tile.index) }
                    }
                }
            }

            Item { width: 1; height: 24 }
            Text {
                width: column.width
                text: page.model.customLabel
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            Item { width: 1; height: 12 }

            Rectangle {
                id: field
                objectName: "topUpAmountField"
                width: column.width
                height: 52
                radius: (Theme.revision, Theme.remapRadius(14))
                color: (Theme.revision, page.darkTheme ? Theme.surfaceVariantColor
                                                       : Theme.remapColor("#F5F7FA"))
                border.width: input.activeFocus ? 2 : 1
                border.color: (Theme.revision, input.activeFocus ? Theme.accentColor
                                                                  : Theme.borderColor)
                Text {
                    id: prefix
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    text: "¥ "
                    font.pixelSize: 16
                    color: (Theme.revision, Theme.textPrimaryColor)
                }
                TextInput {
                    id: input
                    objectName: "topUpAmountInput"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: prefix.right
                    width: field.width - prefix.width - 32
                    font.pixelSize: 16
                    clip: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    color: (Theme.revision, Theme.textPrimaryColor)
                    selectionColor: (Theme.revision, Theme.accentColor)
                    text: page.model.amountText
                    // The model keeps the edit or gives back the previous text.
                    onTextEdited: {
                        const kept = page.model.editAmount(text)
                        if (kept !== text) text = kept
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: input.text === ""
                        text: page.model.amountHint
                        font.pixelSize: 16
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                }
            }

            Item { width: 1; height: 24 }
            Rectangle {
                id: recharge
                objectName: "topUpRecharge"
                width: column.width
                height: 52
                radius: (Theme.revision, Theme.remapRadius(14))
                color: (Theme.revision, Theme.accentColor)
                opacity: page.model.busy ? 0.7 : 1
                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, recharge.width - 24)
                    visible: !page.model.busy
                    text: page.model.rechargeLabel
                    font.pixelSize: 16
                    font.weight: 600
                    elide: Text.ElideRight
                    color: (Theme.revision, Theme.onAccentColor)
                }
                KitProgressRing {
                    objectName: "topUpSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    stroke: 2
                    color: (Theme.revision, Theme.onAccentColor)
                    visible: page.model.busy
                }
                TapHandler {
                    enabled: !page.model.busy
                    onTapped: page.model.recharge()
                }
            }

            Item { width: 1; height: 16 }
            Text {
                objectName: "topUpNote"
                width: column.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.model.note
                font.pixelSize: 12
                color: (Theme.revision, Theme.textSecondaryColor)
            }
        }
    }
}
