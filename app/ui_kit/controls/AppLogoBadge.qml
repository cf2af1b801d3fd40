import QtQuick
import Vusk.UiKit

// The app icon in a rounded square of `size` (corner 0.26 of the side), covering it; without a
// skin it casts a dark drop shadow and a faint accent halo. When the icon cannot be shown, the
// accent square holds the bolt at 0.56 of the side in the colour on the accent.
Item {
    id: badge
    objectName: "appLogoBadge"

    property real size: 66
    // The picture and whether there is one; the app icon unless told otherwise.
    property var image: BrandAssets.icon
    property bool hasImage: BrandAssets.hasIcon
    readonly property real cornerRadius: size * 0.26
    readonly property bool castsShadow: !(Theme.revision, Theme.skinActive)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    BoxShadows {
        objectName: "appLogoBadgeShadows"
        anchors.fill: parent
        visible: badge.castsShadow
        radius: badge.cornerRadius
        shadows: {
            const a = (Theme.revision, Theme.accentColor);
            return [{ "color": Qt.rgba(0, 0, 0, 0.45), "dy": badge.size * 0.06,
                      "blur": badge.size * 0.35 },
                    { "color": Qt.rgba(a.r, a.g, a.b, 0.18), "spread": badge.size * 0.01,
                      "blur": badge.size * 0.5 }];
        }
    }

    CoverImage {
        objectName: "appLogoBadgeImage"
        anchors.fill: parent
        visible: badge.hasImage
        image: badge.image
        cornerRadius: badge.cornerRadius
    }

    Rectangle {
        objectName: "appLogoBadgeFallback"
        anchors.fill: parent
        visible: !badge.hasImage
        radius: badge.cornerRadius
        color: (Theme.revision, Theme.accentColor)

        KitIcon {
            objectName: "appLogoBadgeBolt"
            anchors.centerIn: parent
            icon: "bolt"
            size: Math.round(badge.size * 0.56)
            color: (Theme.revision, Theme.onAccentColor)
        }
    }
}
