import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The account pages' primary button, 52 high and as wide as its parent. It takes presses only
// with an action and while not loading; while loading a ring replaces the label. Under a skin
// palette it is flat in the accent; otherwise a horizontal accent gradient with two shadows.
Item {
    id: root

    property string label
    // Called on a press; none: the button is disabled.
    property var action: null
    property bool isLoading: false
    property string trailingIcon

    readonly property var look: (Theme.revision, FormLooks.primaryButton(
        root.action !== null && root.action !== undefined, root.isLoading,
        root.trailingIcon.length > 0))
    readonly property bool interactive: root.look.enabled

    implicitWidth: parent ? parent.width : 200
    implicitHeight: FormLooks.buttonHeight
    Layout.fillWidth: true

    BoxShadows {
        anchors.fill: parent
        shadows: root.look.shadows
        radius: root.look.radius
    }
    LinearGradientBox {
        objectName: "primaryButtonFill"
        anchors.fill: parent
        start: Qt.point(0, 0.5)
        end: Qt.point(1, 0.5)
        cornerRadius: root.look.radius
        stops: [{position: 0, color: root.look.fillFrom}, {position: 1, color: root.look.fillTo}]
    }
    Row {
        objectName: "primaryButtonLabel"
        anchors.centerIn: parent
        visible: !root.look.showsProgress
        // An unavailable button's label is an inactive control's: it is drawn faded.
        enabled: root.interactive
        spacing: 6
        Text {
            text: root.label
            color: root.look.label
            font.pixelSize: root.look.labelSize > 0 ? root.look.labelSize : 14
            font.weight: root.look.labelWeight > 0 ? root.look.labelWeight : Font.Medium
            // A label too long for a narrow button shrinks a little before it would be cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.min(font.pixelSize, 11)
            elide: Text.ElideRight
            width: Math.min(implicitWidth,
                            root.width - 40 - (root.look.showsTrailingIcon ? 24 : 0))
        }
        KitIcon {
            visible: root.look.showsTrailingIcon
            anchors.verticalCenter: parent.verticalCenter
            icon: root.trailingIcon
            size: 18
            color: root.look.label
        }
    }
    Canvas {
        id: ring
        objectName: "primaryButtonRing"
        anchors.centerIn: parent
        width: FormLooks.ringSize
        height: FormLooks.ringSize
        visible: root.look.showsProgress
        property color stroke: (Theme.revision, Theme.onAccentColor)
        onStrokeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = FormLooks.ringStroke;
            ctx.strokeStyle = ring.stroke;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, (width - FormLooks.ringStroke) / 2, 0, Math.PI * 1.5);
            ctx.stroke();
        }
        RotationAnimator on rotation {
            running: ring.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
    MouseArea {
        objectName: "primaryButtonArea"
        anchors.fill: parent
        enabled: root.interactive
        cursorShape: root.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.action()
    }
}
