import QtQuick
import Vusk.UiKit

// The brand header row: 8 of left padding, the app icon at 24 × 24, a gap of 8 and the display
// name in the surrounding text style (`font` and `color` as the place sets them).
Row {
    id: header
    objectName: "brandHeader"

    property alias font: name.font
    property alias color: name.color

    leftPadding: 8
    spacing: 8

    AppLogo {
        objectName: "brandHeaderIcon"
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        radius: 6
    }
    Text {
        id: name
        objectName: "brandHeaderName"
        anchors.verticalCenter: parent.verticalCenter
        text: BrandAssets.displayName
        color: (Theme.revision, Theme.textPrimaryColor)
    }
}
