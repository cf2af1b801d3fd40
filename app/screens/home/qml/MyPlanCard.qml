import QtQuick
import Vusk.UiKit

// The My Plan card as every home layout places it. Its model (a MyPlanCardModel) decides the
// card: the no-information or load-failure card, the status card of a plan that is over, or the
// plan itself, drawn by the active skin's own plan card when it has one and by the stock card
// otherwise. Given more height than it needs, the stock card keeps its figures at the bottom.
Item {
    id: root

    required property QtObject model

    readonly property url skinCard: (Theme.revision, Theme.skinComponent("planCard"))
    readonly property string shown: root.model.kind === "normal"
                                    ? (root.skinCard.toString() !== "" ? "skin" : "stock")
                                    : root.model.kind

    implicitWidth: 320
    implicitHeight: (skinLoader.item ? skinLoader.item.implicitHeight : 0)
                    + (loader.item ? loader.item.implicitHeight : 0)

    // A skin's card comes by address and is handed the model when it is made.
    function syncSkinCard() {
        if (root.shown === "skin")
            skinLoader.setSource(root.skinCard, {"model": root.model});
        else
            skinLoader.source = "";
    }
    onShownChanged: root.syncSkinCard()
    onSkinCardChanged: root.syncSkinCard()
    Component.onCompleted: root.syncSkinCard()

    Loader {
        id: skinLoader
        objectName: "myPlanSkinCard"
        anchors.fill: parent
    }
    Loader {
        id: loader
        objectName: "myPlanCardLoader"
        anchors.fill: parent
        sourceComponent: {
            switch (root.shown) {
            case "skin": return null;
            case "stock": return stockCard;
            case "status": return statusCard;
            default: return infoCard;
            }
        }
    }

    Component {
        id: stockCard
        MyPlanStockCard { model: root.model }
    }
    Component {
        id: statusCard
        MyPlanStatusCard { model: root.model }
    }
    Component {
        id: infoCard
        MyPlanInfoCard { model: root.model }
    }
}
