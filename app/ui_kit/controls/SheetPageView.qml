import QtQuick
import Vusk.UiKit

// The same content as a full page, a bottom sheet or a side sheet. The sheet's bar has the
// title and the actions; a side sheet without actions shows a close control in their place.
Item {
    id: sheet

    // "page", "bottomSheet" or "sideSheet"
    property string type: "page"
    property string title
    property Component body
    property list<Component> actions
    property bool dark: Theme.drawsDark
    signal closeRequested()

    readonly property var barLook: Controls.sheetBar(type, actions.length > 0)
    readonly property color surface: (Theme.revision, Theme.cardColor)

    implicitWidth: 360
    implicitHeight: type === "bottomSheet" ? bottomColumn.implicitHeight : 480

    Component {
        id: sheetBar
        Rectangle {
            objectName: "sheetBar"
            height: 56
            color: sheet.surface
            AppBarIconButton {
                id: leadingClose
                objectName: "sheetLeading"
                visible: sheet.barLook.impliesLeading
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: sheet.type === "page" ? "arrow_back" : "close"
                onClicked: sheet.closeRequested()
            }
            Text {
                objectName: "sheetTitle"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: leadingClose.visible ? leadingClose.width + 16 : 16
                anchors.right: sheetActions.left
                anchors.rightMargin: 8
                horizontalAlignment: sheet.barLook.centreTitle ? Text.AlignHCenter : Text.AlignLeft
                elide: Text.ElideRight
                text: sheet.title
                font.pixelSize: 20
                font.weight: Font.Medium
                color: Theme.textPrimaryColor
            }
            Row {
                id: sheetActions
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: sheet.actions
                    Loader {
                        sourceComponent: modelData
                    }
                }
                AppBarIconButton {
                    objectName: "sheetClose"
                    visible: sheet.barLook.showsClose
                    icon: "close"
                    onClicked: sheet.closeRequested()
                }
            }
        }
    }

    PageScaffoldState {
        id: sheetScaffold
        title: sheet.title
    }

    Loader {
        objectName: "sheetPage"
        anchors.fill: parent
        active: sheet.type !== "bottomSheet"
        sourceComponent: AdaptivePage {
            scaffold: sheetScaffold
            customAppBar: sheetBar
            body: sheet.body
            backgroundColor: sheet.surface
            onCloseRequested: sheet.closeRequested()
        }
    }

    // The bottom sheet: as small as its content, its top corners rounded.
    Rectangle {
        id: bottomSurface
        visible: sheet.type === "bottomSheet"
        anchors.fill: parent
        color: sheet.surface
        radius: (Theme.revision, Theme.remapRadius(28))
        clip: true
        Rectangle {
            // squares the bottom corners
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
        Column {
            id: bottomColumn
            width: parent.width
            Item {
                width: parent.width
                height: 16 + 4
                Rectangle {
                    objectName: "sheetDragHandle"
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32
                    height: 4
                    radius: 2
                    color: Controls.alpha(Theme.textSecondaryColor, 102)
                }
            }
            Loader {
                width: parent.width
                sourceComponent: sheet.type === "bottomSheet" ? sheetBar : null
            }
            Loader {
                width: parent.width
                sourceComponent: sheet.type === "bottomSheet" ? sheet.body : null
            }
        }
    }
}
