import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The custom-rules editor of one profile over an OverrideRulesPageModel: a progress indicator
// until the profile is read, then one scrolling list: the script-mode tip, the enable card, the
// rule section header and the rules (tap selects, drag moves), or the empty state. The rows take
// their heights from the app-wide row-height cache and the list reopens where it was left. Its edit and
// delete actions go into the title bar of the page that holds it.
Item {
    id: root
    objectName: "overrideRulesPage"

    // OverrideRulesPageModel
    required property QtObject page

    BusyIndicator {
        objectName: "overrideLoading"
        anchors.centerIn: parent
        visible: !root.page.loaded
        running: visible
    }

    Component {
        id: editAction
        AppBarIconButton {
            objectName: "overrideEdit"
            icon: "edit"
            onClicked: root.page.editSelected()
        }
    }
    Component {
        id: deleteAction
        AppBarIconButton {
            objectName: "overrideDelete"
            icon: "delete_outline"
            onClicked: root.page.deleteSelected()
        }
    }

    Loader {
        id: listSlot
        anchors.fill: parent
        // The list opens once the rules are read, where it was left (the top at first).
        active: root.page.loaded
        // The rows are measured at the list's width, known before the list opens.
        onWidthChanged: root.page.setListWidth(width)
        Component.onCompleted: root.page.setListWidth(width)
        sourceComponent: CachedExtentList {
            id: list
            objectName: "overrideRuleList"
            extentModel: root.page.extents
            model: root.page.rules
            ScrollBar.vertical: KitScrollBar {}

            header: Column {
                width: list.width
                spacing: 8
                topPadding: 8

                Row {
                    objectName: "overrideScriptTip"
                    visible: root.page.showsScriptTip
                    x: 16
                    width: parent.width - 32
                    spacing: 8
                    KitIcon {
                        icon: "info_outline"
                        size: 18
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                    Text {
                        width: parent.width - 26
                        text: root.page.scriptTipText
                        wrapMode: Text.Wrap
                        color: (Theme.revision, Theme.textSecondaryColor)
                        font.pixelSize: 13
                    }
                }
                CommonCard {
                    objectName: "overrideSwitchCard"
                    x: 16
                    width: parent.width - 32
                    height: switchRow.implicitHeight
                    type: "filled"
                    radius: 18
                    SettingsRow {
                        id: switchRow
                        width: parent.width
                        kind: "switch"
                        title: root.page.switchTitle
                        checked: root.page.overrideEnabled
                        onToggled: (value) => root.page.setOverrideEnabled(value)
                    }
                }
                Item {
                    objectName: "overrideRuleHeader"
                    width: parent.width
                    height: Math.max(headerText.implicitHeight, headerButton.implicitHeight) + 16
                    Column {
                        id: headerText
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 48 - headerButton.width
                        spacing: 2
                        Text {
                            width: parent.width
                            text: root.page.sectionTitle
                            elide: Text.ElideRight
                            color: (Theme.revision, Theme.textPrimaryColor)
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "overrideModeText"
                            width: parent.width
                            text: root.page.modeText
                            wrapMode: Text.Wrap
                            color: (Theme.revision, Theme.textSecondaryColor)
                            font.pixelSize: 12
                        }
                    }
                    OverrideCompactButton {
                        id: headerButton
                        objectName: "overrideHeaderButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.page.headerButtonText
                        filled: root.page.headerButtonFilled
                        onClicked: root.page.pressHeaderButton()
                    }
                }
            }

            footer: Item {
                width: list.width
                height: root.page.listEmpty ? 300 : 24
                Text {
                    objectName: "overrideNoData"
                    anchors.centerIn: parent
                    visible: root.page.listEmpty && !root.page.isOverride
                    text: root.page.noDataText
                    color: (Theme.revision, Theme.textSecondaryColor)
                    font.pixelSize: 14
                }
                OverrideCompactButton {
                    objectName: "overrideOriginRules"
                    anchors.centerIn: parent
                    visible: root.page.listEmpty && root.page.isOverride
                    filled: true
                    text: root.page.originRulesText
                    onClicked: root.page.getOriginalRules()
                }
            }

            delegate: Item {
                id: rowBox
                required property int index
                required property string ruleId
                required property string value
                required property bool selected
                required property real rowHeight

                width: list.width
                height: rowHeight
                z: drag.active ? 2 : 0

                CommonCard {
                    id: card
                    objectName: "overrideRule_" + rowBox.index
                    x: 16
                    y: 4 + drag.translation.y
                    width: rowBox.width - 32
                    height: rowBox.height - 8
                    type: "plain"
                    selected: rowBox.selected
                    tappable: true
                    scale: drag.active ? 1.02 : 1
                    Behavior on scale {
                        NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
                    }
                    onTapped: root.page.toggleRule(rowBox.ruleId)

                    KitCheckBox {
                        id: check
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        padding: 0
                        // A selected card is filled in the accent in the dark look (a pale tint in the light one).
                        onAccent: rowBox.selected && card.dark
                        checked: rowBox.selected
                        onClicked: root.page.toggleRule(rowBox.ruleId)
                    }
                    Text {
                        x: 48
                        anchors.verticalCenter: parent.verticalCenter
                        width: card.width - 64
                        text: rowBox.value
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font.family: "JetBrainsMono"
                        font.pixelSize: 14
                        // Readable on the selected card's fill too.
                        color: (Theme.revision, Theme.foregroundForAccent(card.color))
                    }
                    DragHandler {
                        id: drag
                        target: null
                        xAxis.enabled: false
                        onActiveChanged: {
                            if (active)
                                return
                            const centre = rowBox.y + translation.y + rowBox.height / 2
                            let to = list.indexAt(list.width / 2, centre)
                            if (to < 0)
                                to = centre < 0 ? 0 : list.count - 1
                            if (to !== rowBox.index)
                                root.page.moveRule(rowBox.index, to)
                        }
                    }
                }
            }
        }
    }

    // Once placed in the page that holds it (its scaffold is found from there).
    Component.onCompleted: Qt.callLater(() => {
        root.page.attachScaffold(root, editAction, deleteAction)
        root.page.afterFrame()
    })
    Component.onDestruction: root.page.closed()
}
