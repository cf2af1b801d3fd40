import QtQuick
import Vusk.UiKit

// One recommended app, 76 wide: a 58 circle with the logo (cover fit), the placeholder colour
// while it loads, or the letter avatar (the apps icon for a blank name); under it the name in at
// most two lines. A tap anywhere opens the app's link. Its `tile` is a RecommendedAppTileModel.
Item {
    id: root

    required property QtObject tile
    // The header tint of the enclosing shell.
    property color nameColor: Theme.textPrimaryColor
    property bool dark: Theme.drawsDark
    // The app's text scale; the name follows it between 1.0 and 1.2 only.
    property real textScale: 1.0
    readonly property real nameScale: Math.min(1.2, Math.max(1.0, root.textScale))

    readonly property string face: root.tile ? root.tile.face : "letter"
    readonly property color primary: (Theme.revision, SkinThemes.theme(root.dark).colors.primary)

    implicitWidth: root.tile ? root.tile.tileWidth : 76
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 6

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.tile ? root.tile.circleSize : 58
            height: width

            Rectangle {
                objectName: "appTileCircle"
                anchors.fill: parent
                radius: width / 2
                visible: root.face !== "image"
                color: !root.tile ? "transparent"
                     : root.face === "letter" && root.tile.hasLetter ? root.tile.avatarFill
                     : root.tile.placeholderColor
            }
            Text {
                objectName: "appTileLetter"
                anchors.centerIn: parent
                visible: root.face === "letter" && root.tile !== null && root.tile.hasLetter
                text: root.tile ? root.tile.letter : ""
                font.pixelSize: 22
                font.weight: 700
                color: root.tile ? root.tile.avatarInk : "transparent"
            }
            KitIcon {
                objectName: "appTileAppsIcon"
                anchors.centerIn: parent
                visible: root.face === "letter" && root.tile !== null && !root.tile.hasLetter
                icon: "apps"
                size: 26
                color: root.primary
            }
            CoverImage {
                objectName: "appTileLogo"
                anchors.fill: parent
                visible: root.face === "image"
                circle: true
                image: root.tile ? root.tile.logoImage : undefined
            }
        }
        Text {
            objectName: "appTileName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.tile ? root.tile.name : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 1.15
            font.pixelSize: 12 * root.nameScale
            color: root.nameColor
        }
    }
    MouseArea {
        objectName: "appTileTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.tile) root.tile.open()
    }
}
