import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The node line picker as a bottom sheet over a NodeLinePickerModel: "Route" with its hint,
// then a radio entry for the default route and one per line (the name over its masked host),
// the current choice marked in the brand colour. A tap on an entry applies it (the sheet closes
// once it is applied); its close button, Escape or a tap above the sheet close it without a
// choice.
Item {
    id: picker
    objectName: "nodeLinePicker"

    required property QtObject model

    // The navigator's layer centres its dialogs: the sheet fills that layer and sits at its foot.
    readonly property Item hostLayer: parent && parent.parent ? parent.parent : null
    width: hostLayer ? hostLayer.width : 400
    height: hostLayer ? hostLayer.height : 640

    readonly property color surface: (Theme.revision, Theme.cardColor)
    readonly property color radioColour: (Theme.revision, picker.model.radioColor(picker.surface, Theme.drawsDark))

    MouseArea {
        objectName: "nodeLinePickerOutside"
        // A scrim: a press beside the picker closes it.
        property bool scrim: true
        anchors.fill: parent
        onClicked: picker.model.dismiss()
    }

    Rectangle {
        id: sheet
        objectName: "nodeLineSheet"
        width: parent.width
        height: Math.min(parent.height * 0.85, list.contentHeight + 24 + 16)
        anchors.bottom: parent.bottom
        radius: (Theme.revision, Theme.remapRadius(16))
        color: picker.surface

        // Square lower corners: the sheet stands on the window's edge.
        Rectangle {
            width: parent.width
            height: sheet.radius
            anchors.bottom: parent.bottom
            color: sheet.color
        }
        // Swallows taps on the sheet itself.
        MouseArea { anchors.fill: parent }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 36
            height: 4
            radius: 2
            color: (Theme.revision, Theme.textSecondaryColor)
            opacity: 0.5
        }

        AppBarIconButton {
            objectName: "nodeLinePickerClose"
            z: 1
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 18
            anchors.rightMargin: 8
            icon: "close"
            colour: (Theme.revision, Theme.textSecondaryColor)
            onClicked: picker.model.dismiss()
        }

        ListView {
            id: list
            objectName: "nodeLineList"
            anchors.fill: parent
            anchors.topMargin: 24
            anchors.bottomMargin: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: picker.model.entries
            header: Column {
                width: list.width
                bottomPadding: 8
                Text {
                    objectName: "nodeLinePickerTitle"
                    x: 20
                    // Clear of the close button at the sheet's top right.
                    width: parent.width - 40 - 36
                    text: picker.model.title
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: (Theme.revision, Theme.textPrimaryColor)
                }
                Item { width: 1; height: 6 }
                Text {
                    objectName: "nodeLinePickerHint"
                    x: 20
                    width: parent.width - 40
                    text: picker.model.hint
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
            }
            delegate: Item {
                id: entry
                required property int index
                required property var modelData
                objectName: "nodeLineEntry_" + index
                width: ListView.view.width
                height: Math.max(56, texts.implicitHeight + 16)

                Rectangle {
                    anchors.fill: parent
                    color: Controls.alpha(Theme.textPrimaryColor, area.pressed ? 20 : (area.containsMouse ? 10 : 0))
                }
                // The radio: a ring, filled in the middle for the current choice.
                Rectangle {
                    id: radio
                    objectName: "nodeLineRadio"
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 10
                    color: "transparent"
                    border.width: 2
                    border.color: entry.modelData.selected ? picker.radioColour
                                                           : (Theme.revision, Theme.textSecondaryColor)
                    Rectangle {
                        anchors.centerIn: parent
                        width: 10
                        height: 10
                        radius: 5
                        visible: entry.modelData.selected
                        color: picker.radioColour
                    }
                }
                Column {
                    id: texts
                    anchors.left: radio.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: entry.modelData.title
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: (Theme.revision, Theme.textPrimaryColor)
                    }
                    Text {
                        width: parent.width
                        text: entry.modelData.subtitle
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: !picker.model.busy
                    onClicked: picker.model.choose(entry.index)
                }
            }
        }
    }
}
