import QtQuick
import QtQuick.Window

// The root view: the boot splash while the boot sequence runs, then the application view.
Window {
    id: root

    // RootAppState: `ready` turns true once the boot sequence is done.
    required property QtObject bootState
    // The splash's gradient stops (top to bottom), its foreground colour and the glow circles.
    required property var gradientColors
    required property color foregroundColor
    required property bool showGlow
    // The application view's router (AppRouter) and model (AppViewModel); set once the
    // application state has made them.
    property QtObject router: null
    property QtObject appViewModel: null
    // The window chrome's models (FrameLayerModel, TextLayer); none: the system's frame.
    property QtObject frameModel: null
    property QtObject textModel: null
    // The routed screens' view-models (HomePageModel); none: the route shows a placeholder.
    property QtObject homePageModel: null
    // The main shell around the branches (MainShellModel).
    property QtObject mainShellModel: null

    width: 900
    height: 680
    minimumWidth: 380
    minimumHeight: 400
    visible: true
    title: root.appViewModel ? root.appViewModel.title : "Tolvi"
    color: "#0B1120"

    component GlowCircle: Canvas {
        property color glowColor
        width: 260
        height: 260
        enabled: false  // no pointer input
        onGlowColorChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const r = width / 2;
            const g = ctx.createRadialGradient(r, r, 0, r, r, r);
            g.addColorStop(0, Qt.rgba(glowColor.r, glowColor.g, glowColor.b, 0.22));
            g.addColorStop(1, Qt.rgba(glowColor.r, glowColor.g, glowColor.b, 0));
            ctx.fillStyle = g;
            ctx.beginPath();
            ctx.arc(r, r, r, 0, 2 * Math.PI);
            ctx.fill();
        }
    }

    Rectangle {
        id: splash
        objectName: "bootSplash"
        anchors.fill: parent
        visible: !root.bootState.ready
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.gradientColors[0] }
            GradientStop { position: 0.5; color: root.gradientColors[1] }
            GradientStop {
                position: 1.0
                color: root.gradientColors[root.gradientColors.length - 1]
            }
        }

        GlowCircle {
            objectName: "glowCyan"
            visible: root.showGlow
            glowColor: "#29C9F2"
            x: -width / 3
            y: -height / 3
        }
        GlowCircle {
            objectName: "glowViolet"
            visible: root.showGlow
            glowColor: "#7C5CFF"
            x: parent.width - width * 2 / 3
            y: parent.height - height * 2 / 3
        }

        Column {
            anchors.centerIn: parent
            spacing: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Tolvi"
                color: root.foregroundColor
                font.pixelSize: 28
                font.bold: true
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 4
                radius: 2
                color: Qt.rgba(root.foregroundColor.r, root.foregroundColor.g,
                               root.foregroundColor.b, 0.25)
                Rectangle {
                    id: bar
                    width: 48
                    height: parent.height
                    radius: 2
                    color: root.foregroundColor
                    SequentialAnimation on x {
                        running: splash.visible
                        loops: Animation.Infinite
                        NumberAnimation { from: 0; to: 112; duration: 900 }
                        NumberAnimation { from: 112; to: 0; duration: 900 }
                    }
                }
            }
        }
    }

    // The application view once the boot is done and the router exists; rebuilt from scratch
    // when its key (brightness and brand colour) changes.
    Rectangle {
        objectName: "applicationView"
        anchors.fill: parent
        visible: root.bootState.ready
        color: root.appViewModel && root.appViewModel.isDark ? "#0F172A" : "#F8FAFC"

        Repeater {
            model: root.bootState.ready && root.router && root.appViewModel
                   ? [root.appViewModel.viewKey] : []
            // Loaded with its router and model as initial properties, so that no binding of
            // the view ever sees them unset.
            delegate: Loader {
                width: root.width
                height: root.height
                Component.onCompleted: setSource("AppView.qml", {
                    router: root.router,
                    viewModel: root.appViewModel,
                    homePageModel: root.homePageModel,
                    mainShellModel: root.mainShellModel,
                    frameModel: root.frameModel,
                    textModel: root.textModel
                })
            }
        }
    }

    // The top layer: toasts, dialogs and the busy indicator go here.
    Item {
        id: overlaySlot
        objectName: "overlaySlot"
        anchors.fill: parent
    }
}
