import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// One skin's navigation bar along the bottom of a page of that skin's colours, the way the main
// shell's plain frame shows it (glass off).
Rectangle {
    id: scene

    required property QtObject shell
    property string skinId
    property url barUrl

    color: (Theme.revision, Theme.pageBackgroundColor)

    Text {
        x: 20
        y: 24
        width: parent.width - 40
        text: scene.skinId
        color: (Theme.revision, Theme.textPrimaryColor)
        font.pixelSize: 26
        font.bold: true
    }

    Loader {
        objectName: "skinNavigationBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.implicitHeight : 0
        source: scene.barUrl
        onLoaded: {
            item.currentIndex = Qt.binding(() => scene.shell.currentIndex);
            item.tabs = Qt.binding(() => scene.shell.tabs);
            item.logsEnabled = Qt.binding(() => scene.shell.logsEnabled);
            item.select.connect(index => scene.shell.select(index));
        }
    }
}
