import QtQuick
import Vusk.UiKit

// The Rule/Global choice drawn as pills in a shell palette's colours. `modes` is the offered
// list ([{mode, label, pillIcon}], an OutboundModeBinding's `modes`); a tap emits `select`
// with the pill's mode (the shell hands it to the binding's change).
Item {
    id: pills

    property string mode
    property var modes: []
    // {barBackground, barBorder, accent, selectedForeground, unselectedText, unselectedIcon};
    // a missing colour takes the theme's.
    property var shellPalette: ({})

    signal select(string mode)

    readonly property color accent: {
        Theme.revision;
        return shellPalette.accent !== undefined ? shellPalette.accent : Styling.accentColorOf(pills);
    }
    readonly property color selectedForeground: shellPalette.selectedForeground !== undefined
                                                ? shellPalette.selectedForeground : Theme.onAccentColor
    readonly property color unselectedText: shellPalette.unselectedText !== undefined
                                            ? shellPalette.unselectedText : Theme.textPrimaryColor
    readonly property color unselectedIcon: shellPalette.unselectedIcon !== undefined
                                            ? shellPalette.unselectedIcon : Theme.textSecondaryColor

    implicitWidth: 300
    implicitHeight: 42 + 10

    Rectangle {
        anchors.fill: parent
        radius: 26
        color: pills.shellPalette.barBackground !== undefined ? pills.shellPalette.barBackground : Theme.cardColor
        border.width: 1
        border.color: pills.shellPalette.barBorder !== undefined ? pills.shellPalette.barBorder : Theme.dividerColor
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 5

        Repeater {
            model: pills.modes
            delegate: Item {
                id: pill
                required property var modelData
                readonly property bool selected: pills.mode === modelData.mode

                objectName: "pillModeSegment_" + modelData.mode
                width: row.width / Math.max(1, pills.modes.length)
                height: Math.max(42, row.height)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: selected

                Rectangle {
                    anchors.fill: parent
                    radius: 21
                    opacity: pill.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: pills.accent }
                        GradientStop { position: 1; color: Qt.tint(pills.accent, Qt.rgba(1, 1, 1, 0.18)) }
                    }
                }

                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, pill.width - 12)
                    spacing: 5
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: pill.modelData.pillIcon
                        size: 15
                        color: pill.selected ? pills.selectedForeground : pills.unselectedIcon
                    }
                    Text {
                        objectName: "label"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, pill.width - 12 - 20)
                        text: pill.modelData.label
                        font.pixelSize: 14
                        font.weight: pill.selected ? 700 : 500
                        color: pill.selected ? pills.selectedForeground : pills.unselectedText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 21
                    color: pills.accent
                    opacity: tap.pressed ? 0.35 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pills.select(pill.modelData.mode)
                }
            }
        }
    }
}
