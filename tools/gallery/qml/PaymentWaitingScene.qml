import QtQuick
import Vusk.UiKit
import Vusk.Screens.Account

// The payment-waiting overlay layer above a page, where the root view places it.
Item {
    id: scene

    required property QtObject model
    required property string pageTitle

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackgroundColor
        Text {
            x: 24
            y: 24
            width: parent.width - 48
            text: scene.pageTitle
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.textPrimaryColor
            elide: Text.ElideRight
        }
    }
    PaymentWaitingLayer {
        anchors.fill: parent
        model: scene.model
    }
}
