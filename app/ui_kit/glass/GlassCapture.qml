import QtQuick

// One capture pass of a glass shape: a live picture of `sourceItem` cut to `sourceRect` at
// `textureSize`, blurred by `extraSigma` texels more in two passes of the kit's blur shader when
// that is above 0. `output` is the item whose texture the shape samples. Qt re-renders a live
// picture only when its source changed. A picture that only a custom material samples is
// rendered only while it is itself drawn: the output is kept as one pixel at opacity 1/255
// (under the host's content).
Item {
    id: root

    property Item sourceItem
    property rect sourceRect
    property size textureSize: Qt.size(1, 1)
    property real extraSigma: 0
    property url blurShader
    readonly property bool blurred: extraSigma > 0
    readonly property Item output: blurred ? vertical : capture

    ShaderEffectSource {
        id: capture
        objectName: "glassCaptureSource"
        sourceItem: root.sourceItem
        sourceRect: root.sourceRect
        textureSize: root.textureSize
        live: true
        smooth: true
        width: 1
        height: 1
        opacity: root.blurred ? 1 : 1 / 255
        visible: !root.blurred
    }

    ShaderEffect {
        id: horizontalPass
        width: root.textureSize.width
        height: root.textureSize.height
        visible: root.blurred
        property variant source: capture
        property vector2d texelStep: Qt.vector2d(1 / Math.max(1, root.textureSize.width), 0)
        property real sigma: root.extraSigma
        fragmentShader: root.blurred ? root.blurShader : ""
    }

    ShaderEffectSource {
        id: horizontal
        sourceItem: root.blurred ? horizontalPass : null
        hideSource: true
        textureSize: root.textureSize
        live: true
        smooth: true
        visible: false
    }

    ShaderEffect {
        id: verticalPass
        width: root.textureSize.width
        height: root.textureSize.height
        visible: root.blurred
        property variant source: horizontal
        property vector2d texelStep: Qt.vector2d(0, 1 / Math.max(1, root.textureSize.height))
        property real sigma: root.extraSigma
        fragmentShader: root.blurred ? root.blurShader : ""
    }

    ShaderEffectSource {
        id: vertical
        objectName: "glassBlurredSource"
        sourceItem: root.blurred ? verticalPass : null
        hideSource: true
        textureSize: root.textureSize
        live: true
        smooth: true
        width: 1
        height: 1
        opacity: 1 / 255
        visible: root.blurred
    }
}
