import QtQuick
import Vusk.UiKit

// The app logo scaled to cover a square of `diameter` and clipped to a circle (anti-aliased).
AppLogo {
    objectName: "roundLogo"
    property real diameter: 64
    size: diameter
    circle: true
}
