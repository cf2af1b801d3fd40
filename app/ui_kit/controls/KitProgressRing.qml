import QtQuick
import Vusk.UiKit

// A busy ring for the kit's buttons: a three-quarter arc turning once a second on the window's
// frames while shown. The arc is painted once; only its rotation moves.
Item {
    id: ring

    property color color: "white"
    property real stroke: 2.5

    implicitWidth: 22
    implicitHeight: 22

    MotionLoop {
        id: turn
        period: 1000
        running: ring.visible
    }

    Canvas {
        id: arc
        anchors.fill: parent
        rotation: 360 * turn.value
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = ring.stroke;
            ctx.lineCap = "round";
            ctx.strokeStyle = ring.color;
            ctx.beginPath();
            const r = Math.max(Math.min(width, height) / 2 - ring.stroke / 2, 0);
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, Math.PI);
            ctx.stroke();
        }
    }
    onColorChanged: arc.requestPaint()
    onStrokeChanged: arc.requestPaint()
}
