import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The main shell over a stand-in page: a heading with the tab's name and a few cards running
// under the bar, so that what lies behind the bar shows.
Item {
    id: scene

    required property QtObject shell

    Item {
        id: page
        anchors.fill: parent

        Column {
            x: 20
            y: 24
            width: page.width - 40
            spacing: 14

            Text {
                width: parent.width
                text: scene.shell.tabs[Math.max(0, scene.shell.currentIndex)].label
                color: (Theme.revision, Theme.textPrimaryColor)
                font.pixelSize: 26
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: scene.shell.location
                color: (Theme.revision, Theme.textSecondaryColor)
                font.pixelSize: 14
            }
            Repeater {
                model: 8
                delegate: Rectangle {
                    required property int index
                    width: parent.width
                    height: 92
                    radius: 16
                    color: (Theme.revision, Theme.cardColor)
                    border.color: (Theme.revision, Theme.borderColor)

                    Rectangle {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 22
                        color: (Theme.revision, index % 2 ? Theme.accentColor : Theme.successColor)
                    }
                    Rectangle {
                        x: 76
                        y: 30
                        width: parent.width * 0.45
                        height: 12
                        radius: 6
                        color: (Theme.revision, Theme.textSecondaryColor)
                        opacity: 0.5
                    }
                    Rectangle {
                        x: 76
                        y: 52
                        width: parent.width * 0.3
                        height: 10
                        radius: 5
                        color: (Theme.revision, Theme.textSecondaryColor)
                        opacity: 0.3
                    }
                }
            }
        }
    }

    MainShell {
        anchors.fill: parent
        model: scene.shell
        body: page
    }
}
