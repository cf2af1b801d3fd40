import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Account

// The QR payment sheet: "Scan to Pay", the payment text as a 220-pixel QR code (dark on white
// with a white margin, in a white box), the hint, "Copy link" (the sheet stays) and "Close".
// The model is a QrPaymentSheetModel.
Pane {
    id: sheet

    required property QtObject model
    readonly property int dialogWidth: 340

    width: Window.width > 0 ? Math.min(dialogWidth, Window.width - 48) : dialogWidth
    padding: 20
    background: Rectangle {
        color: Theme.drawsDark ? Theme.cardColor : "white"
        radius: Theme.remapRadius(16)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Text {
            objectName: "qrTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.model.title
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.weight: 700
            color: Theme.textPrimaryColor
        }

        Rectangle {
            objectName: "qrBox"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 236
            implicitHeight: 236
            radius: Theme.remapRadius(12)
            color: "white"
            PaymentQrCodeItem {
                objectName: "qrCode"
                anchors.centerIn: parent
                width: 220
                height: 220
                text: sheet.model.data
            }
        }

        Text {
            objectName: "qrHint"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.model.hint
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.textSecondaryColor
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 4
            DialogButton {
                objectName: "qrCopy"
                text: sheet.model.copyLabel
                onClicked: sheet.model.copyLink()
            }
            DialogButton {
                objectName: "qrClose"
                text: sheet.model.closeLabel
                highlighted: true
                onClicked: sheet.model.close()
            }
        }
    }
}
