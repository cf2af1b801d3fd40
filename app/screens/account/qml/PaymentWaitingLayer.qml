import QtQuick
import Vusk.Screens.Account

// Where the payment-waiting overlay shows: above every route, while the layer has one. Each
// shown overlay gets a view of its own, handed its view-model once. The model is a
// PaymentOverlayLayer.
Item {
    id: layer

    required property QtObject model

    visible: loader.item !== null

    Loader {
        id: loader
        objectName: "overlayLoader"
        anchors.fill: parent
    }

    function rebuildView() {
        loader.source = "";
        const shown = layer.model.overlay;
        if (shown !== null)
            loader.setSource("PaymentWaitingOverlay.qml", { model: shown });
    }

    Connections {
        target: layer.model
        function onOverlayChanged() { layer.rebuildView(); }
    }
    Component.onCompleted: rebuildView()
}
