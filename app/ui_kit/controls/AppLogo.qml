import QtQuick
import Vusk.UiKit

// The app icon scaled to cover a square of `size`, clipped to `radius` (or to the inscribed
// circle with `circle`); without an icon the accent bolt mark takes its place.
Item {
    id: logo

    property real size: 66
    property real radius: 0
    property bool circle: false
    // The picture and whether there is one; the app icon unless told otherwise.
    property var image: BrandAssets.icon
    property bool hasImage: BrandAssets.hasIcon
    // The bolt fallback's own look: the accent mark, or a plain glyph in `fallbackColor`.
    property bool plainFallback: false
    property color fallbackColor: "white"
    property real fallbackGlyphSize: size * 0.58
    readonly property bool showsImage: hasImage

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    CoverImage {
        id: cover
        objectName: "appLogoImage"
        anchors.fill: parent
        visible: logo.showsImage
        image: logo.image
        circle: logo.circle
        cornerRadius: logo.radius
    }
    AuthLogoMark {
        objectName: "appLogoFallback"
        anchors.centerIn: parent
        visible: !logo.showsImage && !logo.plainFallback
        size: logo.size
        radius: logo.circle ? logo.size / 2 : Math.min(logo.radius > 0 ? logo.radius : size * 0.25,
                                                        logo.size / 2)
    }
    KitIcon {
        objectName: "appLogoBolt"
        anchors.centerIn: parent
        visible: !logo.showsImage && logo.plainFallback
        icon: "bolt"
        size: logo.fallbackGlyphSize
        color: logo.fallbackColor
    }
}
