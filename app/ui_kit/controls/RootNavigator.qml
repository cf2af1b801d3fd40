import QtQuick

// The dialog layer of the root navigator: the barrier over the page (blurred behind it where
// the scene graph runs shaders, the barrier alone on the software one) and the shown dialog's
// view. It fades in over 150 ms and out over 75 ms. A tap on the barrier or Escape dismisses
// the dialog when it may be dismissed. A view that declares `fullPage: true` (a page of its own
// rather than a dialog) fills the layer from `pageTop` down, and nothing of the layer covers the
// band above it (the window's title bar stays in reach).
Item {
    id: root

    // RootNavigatorState
    required property QtObject navigator
    // The page behind the dialogs (blurred while one is open); none: no blur.
    property Item backdrop: null
    // Where full pages start: below the window's title bar.
    property real pageTop: 0

    readonly property bool showsPage: view.item !== null && view.item.fullPage === true
    readonly property real coverTop: root.showsPage ? root.pageTop : 0

    readonly property bool blurs: root.backdrop !== null
                                  && root.GraphicsInfo.api !== GraphicsInfo.Software

    visible: opacity > 0
    opacity: navigator.open ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: root.navigator.open ? 150 : 75 }
    }

    Loader {
        objectName: "dialogBlurLayer"
        anchors.fill: parent
        anchors.topMargin: root.coverTop
        active: root.blurs && root.visible
        source: "DialogBlur.qml"
        onLoaded: item.sourceItem = root.backdrop
    }

    // Escape goes to the shown dialog before any page underneath hears it.
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: root.navigator.open
        onActivated: root.navigator.barrierTapped()
    }

    Rectangle {
        objectName: "dialogBarrier"
        // A scrim: what it covers is out of reach while a dialog is open.
        property bool scrim: true
        anchors.fill: parent
        anchors.topMargin: root.coverTop
        color: root.navigator.barrierColor
        MouseArea {
            anchors.fill: parent
            onClicked: root.navigator.barrierTapped()
        }
    }

    Loader {
        id: view
        objectName: "dialogView"
        anchors.centerIn: parent
        // A full page: the height below `pageTop`, its centre moved down by half of it.
        anchors.verticalCenterOffset: root.showsPage ? root.pageTop / 2 : 0
        // The kit's frames are as wide as they ask, within the window less 24 px a side.
        width: item && item.dialogWidth !== undefined
               ? Math.min(item.dialogWidth, root.width - 48) : undefined
        focus: true
        active: false

        // A full page is as wide as the layer and as high as it is below `pageTop`; the view
        // follows its size.
        onLoaded: {
            if (item && item.fullPage === true) {
                item.width = Qt.binding(() => root.width);
                item.height = Qt.binding(() => root.height - root.pageTop);
            }
        }

        function refresh() {
            const url = root.navigator.dialogView.toString();
            active = false;
            source = "";
            if (url.length === 0) return;
            const props = root.navigator.dialogProperties;
            const model = props.model === undefined ? null : props.model;
            // Views registered for it take the content; the others their model alone.
            if (root.navigator.dialogTakesContent)
                setSource(url, { navigator: root.navigator, props: props, model: model });
            else
                setSource(url, { model: model });
            active = true;
        }

        Connections {
            target: root.navigator
            function onDialogChanged() { view.refresh(); }
        }
        Component.onCompleted: refresh()
    }
}
