import QtQuick

// The small ring that turns while a node's delay test runs; it draws and turns only while
// `running`.
Item {
    id: spinner

    property bool running: false
    property real stroke: 1.6
    property color color: "gray"

    visible: running
    implicitWidth: 12
    implicitHeight: 12

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = spinner.stroke;
            ctx.strokeStyle = spinner.color;
            ctx.lineCap = "round";
            const r = Math.min(width, height) / 2 - spinner.stroke;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, Math.max(r, 1), 0, Math.PI * 1.5);
            ctx.stroke();
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
    onColorChanged: ring.requestPaint()
    onStrokeChanged: ring.requestPaint()
}
