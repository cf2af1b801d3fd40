import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// Why the saved chain is not in effect: nothing while there is no problem, else a box in the
// error colours with the reasons and the hint. A tappable banner (on the home screen) ends with
// a chevron and tells its opener to show the chain page.
Item {
    id: root
    objectName: "chainInactiveBanner"

    required property QtObject model
    property real margin: 12
    signal tapped()

    visible: model.shown
    implicitWidth: 360
    implicitHeight: (model.shown) ? box.implicitHeight + margin : 0

    Rectangle {
        id: box
        width: parent.width
        implicitHeight: row.implicitHeight + 24
        radius: Theme.remapRadius(12)
        color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b,
                       Theme.drawsDark ? 0.18 : 0.10)
        border.width: 1
        border.color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b, 0.4)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            KitIcon {
                Layout.alignment: Qt.AlignTop
                icon: "link_off"
                size: 20
                color: Theme.dangerColor
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "chainInactiveTitle"
                    Layout.fillWidth: true
                    text: root.model.title
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: Theme.textPrimaryColor
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "chainInactiveText"
                    Layout.fillWidth: true
                    text: root.model.text
                    font.pixelSize: 12
                    color: Theme.textPrimaryColor
                    wrapMode: Text.Wrap
                }
            }
            KitIcon {
                visible: root.model.tappable
                icon: "chevron_right"
                size: 20
                color: Theme.dangerColor
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: root.model.tappable
            onClicked: root.tapped()
        }
    }
}
