import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The registration page: a spinner while the panel's public configuration loads, then the form
// it shapes (a free address or a prefix with the allowed suffixes, password and confirmation,
// the e-mail code with its send button when the panel asks for one, the invite code), the
// register button and the way back to sign-in, all on the account backdrop in the registration
// page's body. The model is a RegisterPageModel.
FormPageBody {
    id: page
    objectName: "registerPage"

    required property QtObject model
    // The language menu's model (LanguageMenuModel); none: no language button.
    property QtObject languageMenu: null
    readonly property var texts: page.model.texts
    // A page of its own on the root navigator: below the window's title bar.
    readonly property bool fullPage: true

    implicitWidth: Window.width > 0 ? Window.width : 400
    implicitHeight: Window.height > 0 ? Window.height : 680

    AccountBackdrop {
        anchors.fill: parent

        EntryPageBar {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: page.texts.createAccount
            languageMenu: page.languageMenu
            onBackClicked: page.model.back()
        }

        KitProgressRing {
            objectName: "registerLoading"
            anchors.centerIn: parent
            visible: page.model.configState === "loading"
            color: (Theme.revision, Theme.accentColor)
        }

        Flickable {
            id: scroller
            objectName: "registerForm"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: page.model.configState !== "loading"
            contentHeight: form.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar {}

            ColumnLayout {
                id: form
                x: (scroller.width - width) / 2
                y: 16
                width: Math.min(400, scroller.width - 48)
                spacing: 16

                Text {
                    objectName: "registerSubtitle"
                    Layout.fillWidth: true
                    text: page.texts.fillInfoToRegister
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: (Theme.revision, Theme.textSecondaryColor)
                }

                AuthTextField {
                    objectName: "registerEmail"
                    Layout.fillWidth: true
                    visible: page.model.suffixes.length === 0
                    label: page.texts.emailAddress
                    prefixIcon: "email_outlined"
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    input.placeholderText: page.texts.pleaseEnterYourEmailAddress
                    input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                    text: page.model.email
                    onTextChanged: page.model.email = text
                    validator: page.model.emailRule
                    showErrors: page.model.showErrors
                }

                // Prefix, "@" and the suffixes on one row (five parts to four); in a narrow window the
                // suffixes go under the prefix so that its label stays whole.
                GridLayout {
                    id: suffixRow
                    objectName: "registerSuffixRow"
                    readonly property bool oneRow: form.width >= 380
                    Layout.fillWidth: true
                    visible: page.model.suffixes.length > 0
                    columns: oneRow ? 3 : 2
                    columnSpacing: 8
                    rowSpacing: 8
                    AuthTextField {
                        objectName: "registerPrefix"
                        Layout.fillWidth: true
                        Layout.columnSpan: suffixRow.oneRow ? 1 : 2
                        Layout.preferredWidth: 5
                        Layout.alignment: Qt.AlignTop
                        label: page.texts.emailAddress
                        prefixIcon: "email_outlined"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        input.placeholderText: page.texts.pleaseEnterEmailPrefix
                        input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                        text: page.model.prefix
                        onTextChanged: page.model.prefix = text
                        validator: page.model.prefixRule
                        showErrors: page.model.showErrors
                    }
                    Text {
                        Layout.alignment: suffixRow.oneRow ? Qt.AlignTop : Qt.AlignVCenter
                        Layout.topMargin: suffixRow.oneRow ? 26 : 0
                        text: "@"
                        font.pixelSize: 16
                        color: (Theme.revision, Theme.textPrimaryColor)
                    }
                    ComboBox {
                        id: suffixBox
                        objectName: "registerSuffix"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 4
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: 72
                        model: page.model.suffixes
                        currentIndex: page.model.suffixIndex
                        onActivated: index => page.model.pickSuffix(index)
                        contentItem: Text {
                            // A suffix too long for one line of the closed box takes a second.
                            leftPadding: 12
                            rightPadding: 28
                            text: suffixBox.displayText
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: (Theme.revision, Theme.textPrimaryColor)
                            font.pixelSize: 15
                            verticalAlignment: Text.AlignVCenter
                        }
                        indicator: KitIcon {
                            x: suffixBox.width - width - 8
                            y: (suffixBox.height - height) / 2
                            icon: "expand_more"
                            size: 20
                            color: (Theme.revision, Theme.textSecondaryColor)
                        }
                        background: Rectangle {
                            radius: (Theme.revision, FormLooks.cardRadius())
                            color: (Theme.revision, Theme.surfaceVariantColor)
                        }
                        popup.background: Rectangle {
                            radius: Theme.radiusSmall
                            color: (Theme.revision, Theme.cardColor)
                            border.width: 1
                            border.color: (Theme.revision, Theme.borderColor)
                        }
                        delegate: ItemDelegate {
                            required property int index
                            required property string modelData
                            width: suffixBox.width
                            contentItem: Text {
                                text: modelData
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                color: (Theme.revision, Theme.textPrimaryColor)
                                font.pixelSize: 14
                            }
                            background: Rectangle {
                                color: parent.highlighted ? Theme.surfaceVariantColor : "transparent"
                            }
                            highlighted: suffixBox.highlightedIndex === index
                        }
                    }
                }

                EntryPasswordField {
                    objectName: "registerPassword"
                    Layout.fillWidth: true
                    label: page.texts.password
                    hint: page.texts.pleaseEnterAtLeast8CharsPassword
                    shown: page.model.passwordVisible
                    onToggleShown: page.model.togglePasswordVisible()
                    text: page.model.password
                    onTextChanged: page.model.password = text
                    validator: page.model.passwordRule
                    showErrors: page.model.showErrors
                }

                EntryPasswordField {
                    objectName: "registerConfirm"
                    Layout.fillWidth: true
                    label: page.texts.confirmNewPassword
                    hint: page.texts.pleaseReEnterPassword
                    shown: page.model.confirmVisible
                    onToggleShown: page.model.toggleConfirmVisible()
                    text: page.model.confirmPassword
                    onTextChanged: page.model.confirmPassword = text
                    validator: page.model.confirmRule
                    showErrors: page.model.showErrors
                }

                AuthTextField {
                    objectName: "registerCode"
                    Layout.fillWidth: true
                    visible: page.model.showCode
                    label: page.texts.emailVerificationCode
                    prefixIcon: "verified_user"
                    inputMethodHints: Qt.ImhDigitsOnly
                    input.placeholderText: page.texts.pleaseEnterEmailVerificationCode
                    input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                    text: page.model.emailCode
                    onTextChanged: page.model.emailCode = text
                    validator: page.model.codeRule
                    showErrors: page.model.showErrors
                }
                // The send button at the end of the code field, under it so that the field keeps
                // its label whole in a narrow window.
                Item {
                    objectName: "registerCodeActions"
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                    visible: page.model.showCode
                    implicitHeight: Math.max(sendLink.implicitHeight, 20)
                    EntryTextButton {
                        id: sendLink
                        objectName: "registerSendCode"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        width: Math.min(implicitWidth, parent.width)
                        visible: !page.model.sendingCode
                        text: page.texts.sendVerificationCode
                        onClicked: page.model.sendCode()
                    }
                    KitProgressRing {
                        objectName: "registerSendingCode"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        width: 18
                        height: 18
                        visible: page.model.sendingCode
                        color: (Theme.revision, Theme.accentColor)
                    }
                }

                AuthTextField {
                    objectName: "registerInvite"
                    Layout.fillWidth: true
                    label: page.model.inviteLabel
                    prefixIcon: "card_giftcard"
                    enabled: !page.model.inviteLocked
                    opacity: page.model.inviteLocked ? 0.6 : 1
                    input.placeholderText: page.texts.pleaseEnterInviteCode
                    input.placeholderTextColor: (Theme.revision, FormLooks.mutedTextColor())
                    text: page.model.inviteCode
                    onTextChanged: page.model.inviteCode = text
                }

                AuthPrimaryButton {
                    objectName: "registerSubmit"
                    Layout.topMargin: 8
                    label: page.texts.registerAccount
                    isLoading: page.model.busy
                    action: page.model.busy ? null : function() { page.model.registerAccount(); }
                }

                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: form.width
                    spacing: 6
                    Text {
                        text: page.texts.alreadyHaveAccount
                        font.pixelSize: 14
                        color: (Theme.revision, Theme.textSecondaryColor)
                    }
                    EntryTextButton {
                        objectName: "registerLoginNow"
                        text: page.texts.loginNow
                        onClicked: page.model.back()
                    }
                }
            }
        }
    }
}
