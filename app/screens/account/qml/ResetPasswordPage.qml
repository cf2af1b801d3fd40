import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The password reset page in its two steps: the address to mail a code to, then the code and the
// new password twice with the resend link; "Back to Login" under both. It sits on the account
// backdrop with the app's badge over the title. The model is a ResetPasswordPageModel.
AccountBackdrop {
    id: page
    objectName: "resetPasswordPage"

    required property QtObject model
    // The language menu's model (LanguageMenuModel); none: no language button.
    property QtObject languageMenu: null
    readonly property var texts: page.model.texts
    readonly property bool sendStep: page.model.step === "sendCode"
    // A page of its own on the root navigator: below the window's title bar.
    readonly property bool fullPage: true

    implicitWidth: Window.width > 0 ? Window.width : 400
    implicitHeight: Window.height > 0 ? Window.height : 680

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollBar {}

        ColumnLayout {
            id: column
            x: (scroller.width - width) / 2
            y: 8
            width: Math.min(400, scroller.width - 48)
            spacing: 16

            AppBarIconButton {
                objectName: "resetBack"
                Layout.leftMargin: -12
                icon: "arrow_back"
                onClicked: page.model.back()
            }
            AppLogoBadge {
                size: 62
            }
            Text {
                objectName: "resetTitle"
                Layout.fillWidth: true
                text: page.model.title
                wrapMode: Text.Wrap
                font.pixelSize: 24
                font.weight: Font.Bold
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            Text {
                objectName: "resetSubtitle"
                Layout.fillWidth: true
                visible: page.sendStep
                text: page.texts.enterEmailForResetLink
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            Text {
                objectName: "resetSentTo"
                Layout.fillWidth: true
                visible: !page.sendStep
                text: page.model.sentToText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: (Theme.revision, Theme.textSecondaryColor)
            }

            AuthTextField {
                objectName: "resetEmail"
                Layout.fillWidth: true
                visible: page.sendStep
                label: page.texts.emailAddress
                prefixIcon: "person_outline"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                input.placeholderText: page.texts.pleaseEnterEmail
                input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                text: page.model.email
                onTextChanged: page.model.email = text
                validator: page.model.emailRule
                showErrors: page.model.showErrors && page.sendStep
            }
            AuthPrimaryButton {
                objectName: "resetSendCode"
                visible: page.sendStep
                label: page.texts.sendVerificationCode
                isLoading: page.model.busy
                action: page.model.busy ? null : function() { page.model.submit(); }
            }

            AuthTextField {
                objectName: "resetCode"
                Layout.fillWidth: true
                visible: !page.sendStep
                label: page.texts.verificationCode
                prefixIcon: "verified_user"
                inputMethodHints: Qt.ImhDigitsOnly
                input.placeholderText: page.texts.pleaseEnterVerificationCode
                input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                text: page.model.code
                onTextChanged: page.model.code = text
                validator: page.model.codeRule
                showErrors: page.model.showErrors && !page.sendStep
            }
            EntryPasswordField {
                objectName: "resetNewPassword"
                Layout.fillWidth: true
                visible: !page.sendStep
                label: page.texts.newPassword
                hint: page.texts.pleaseEnterNewPassword
                shown: page.model.passwordVisible
                onToggleShown: page.model.togglePasswordVisible()
                text: page.model.newPassword
                onTextChanged: page.model.newPassword = text
                validator: page.model.passwordRule
                showErrors: page.model.showErrors && !page.sendStep
            }
            EntryPasswordField {
                objectName: "resetConfirm"
                Layout.fillWidth: true
                visible: !page.sendStep
                label: page.texts.confirmNewPassword
                hint: page.texts.pleaseConfirmNewPassword
                shown: page.model.confirmVisible
                onToggleShown: page.model.toggleConfirmVisible()
                text: page.model.confirmPassword
                onTextChanged: page.model.confirmPassword = text
                validator: page.model.confirmRule
                showErrors: page.model.showErrors && !page.sendStep
            }
            AuthPrimaryButton {
                objectName: "resetSubmit"
                visible: !page.sendStep
                label: page.texts.resetPassword
                isLoading: page.model.busy
                action: page.model.busy ? null : function() { page.model.submit(); }
            }
            EntryTextButton {
                objectName: "resetResend"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                visible: !page.sendStep
                active: !page.model.busy
                text: page.texts.resendVerificationCode
                onClicked: page.model.resend()
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.maximumWidth: column.width
                spacing: 6
                Text {
                    text: page.texts.rememberPassword
                    font.pixelSize: 14
                    color: (Theme.revision, Theme.textSecondaryColor)
                }
                EntryTextButton {
                    objectName: "resetBackToLogin"
                    text: page.texts.backToLogin
                    onClicked: page.model.backToLogin()
                }
            }
        }
    }
    Loader {
        objectName: "resetLanguageSlot"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        active: page.languageMenu !== null
        sourceComponent: LanguageMenuButton {
            model: page.languageMenu
        }
    }
}
