import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The gift card sheet: the code field and Redeem now (a ring while the redemption runs).
AccountSheetFrame {
    id: sheet
    objectName: "giftCardSheet"

    // GiftCardSheetModel
    required property QtObject model
    property bool backShown: false
    signal backRequested()

    title: sheet.model.texts.title
    onCloseRequested: sheet.backRequested()

    Connections {
        target: sheet.model
        function onCloseRequested() { sheet.backRequested() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 20
        AuthTextField {
            objectName: "giftCardCode"
            Layout.fillWidth: true
            label: sheet.model.texts.label
            prefixIcon: "card_giftcard"
            input.placeholderText: sheet.model.texts.hint
            input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
            text: sheet.model.code
            onTextChanged: sheet.model.code = text
        }
        FilledActionButton {
            objectName: "giftCardRedeem"
            Layout.fillWidth: true
            label: sheet.model.texts.button
            isLoading: sheet.model.busy
            action: sheet.model.busy ? null : function() { sheet.model.redeem() }
        }
    }
}
