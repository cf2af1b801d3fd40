import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The sign-in page: the active skin's layout (SkinSignInPage) filled with the form, the links,
// the failure card and the login control of the view-model (SignInPageModel).
Item {
    id: page
    objectName: "signInPage"

    required property QtObject model
    // Leading in the app bar (the language menu); none: nothing there.
    property Component languagePicker: null
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))

    Component.onDestruction: page.model.close()

    component FieldLabel: Text {
        bottomPadding: 6
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: page.look.textPrimary
        elide: Text.ElideRight
    }

    component LinkText: Text {
        id: link
        signal activated()
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: page.look.link
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: link.activated()
        }
    }

    SignInButtonSpec {
        id: spec
        label: page.model.loginText
        busy: page.model.signingIn
        action: page.model.loginEnabled ? function() { page.model.submit(); } : null
    }

    QtObject {
        id: emailCheck
        function validate(text) {
            return page.model.emailErrorFor(text);
        }
    }
    QtObject {
        id: passwordCheck
        function validate(text) {
            return page.model.passwordErrorFor(text);
        }
    }

    SkinSignInPage {
        anchors.fill: parent
        parts: SignInPageParts {
            formKey: page
            languagePicker: page.languagePicker
            supportAction: page.model.supportAvailable ? supportButton : null
            logo: Component {
                AppLogoBadge { size: 66 }
            }
            title: page.model.title
            subtitle: page.model.subtitle
            emailLabel: Component {
                FieldLabel { text: page.model.emailText }
            }
            emailField: Component {
                AuthTextField {
                    objectName: "signInEmail"
                    prefixIcon: "person_outline"
                    label: page.model.emailText
                    autofillHints: ["email", "username"]
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    validator: emailCheck
                    showErrors: page.model.emailError.length > 0
                    text: page.model.email
                    onTextChanged: page.model.email = text
                    onAccepted: page.model.submit()
                }
            }
            passwordLabel: Component {
                FieldLabel { text: page.model.passwordText }
            }
            passwordField: Component {
                AuthTextField {
                    objectName: "signInPassword"
                    prefixIcon: "lock_outline"
                    label: page.model.passwordText
                    autofillHints: ["password"]
                    obscured: !page.model.showPassword
                    validator: passwordCheck
                    showErrors: page.model.passwordError.length > 0
                    text: page.model.password
                    onTextChanged: page.model.password = text
                    onAccepted: page.model.submit()
                    suffix: Component {
                        AppBarIconButton {
                            objectName: "signInShowPassword"
                            icon: page.model.showPassword ? "visibility_outlined" : "visibility_off_outlined"
                            colour: page.look.textSecondary
                            onClicked: page.model.toggleShowPassword()
                        }
                    }
                }
            }
            optionsRow: Component {
                // The remember box and the links on one line while they fit there; otherwise the
                // links go under the box, so that no text is cut to a few letters.
                GridLayout {
                    id: options
                    // The remember text's own width, unwrapped (a wrapped text's implicit width
                    // follows its box), in whole pixels with a little slack.
                    readonly property bool stacked: 22 + Math.ceil(rememberMetrics.advanceWidth) + 8
                                                    + Math.ceil(links.implicitWidth) + 4 > width
                    TextMetrics {
                        id: rememberMetrics
                        font: rememberText.font
                        text: rememberText.text
                    }
                    columns: stacked ? 1 : 2
                    columnSpacing: 8
                    rowSpacing: 8
                    Item {
                        objectName: "signInRemember"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        implicitHeight: Math.max(box.height, rememberText.implicitHeight)
                        Rectangle {
                            id: box
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 4
                            color: page.model.rememberPassword ? page.look.accent : "transparent"
                            border.width: page.model.rememberPassword ? 0 : 1.5
                            border.color: page.look.border
                            KitIcon {
                                anchors.centerIn: parent
                                visible: page.model.rememberPassword
                                icon: "check"
                                size: 12
                                color: page.look.onAccent
                            }
                        }
                        Text {
                            id: rememberText
                            x: 22
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 22)
                            text: page.model.rememberText
                            font.pixelSize: 13
                            color: page.look.textSecondary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.model.toggleRemember()
                        }
                    }
                    RowLayout {
                        id: links
                        Layout.fillWidth: false
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        Layout.maximumWidth: options.width
                        spacing: 8
                        LinkText {
                            objectName: "signInMailLogin"
                            visible: page.model.mailLoginOffered
                            text: page.model.mailLoginText
                            elide: Text.ElideRight
                            onActivated: page.model.openMailLogin()
                        }
                        LinkText {
                            objectName: "signInForgot"
                            text: page.model.forgotText
                            elide: Text.ElideRight
                            onActivated: page.model.openForgotPassword()
                        }
                    }
                }
            }
            notice: page.model.failureShown ? failureCard : null
            stockLoginButton: Component {
                AuthPrimaryButton {
                    objectName: "signInLogin"
                    label: spec.label
                    action: spec.action
                    isLoading: spec.busy
                    trailingIcon: "chevron_right"
                }
            }
            buttonSpec: spec
            footer: Component {
                Item {
                    implicitHeight: footerRow.implicitHeight
                    Row {
                        id: footerRow
                        anchors.horizontalCenter: parent.horizontalCenter
                        Text {
                            text: page.model.noAccountText
                            font.pixelSize: 13
                            color: page.look.textSecondary
                        }
                        LinkText {
                            objectName: "signInRegister"
                            text: page.model.registerText
                            font.weight: Font.Bold
                            onActivated: page.model.openRegister()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: supportButton
        AppBarIconButton {
            id: support
            objectName: "signInSupport"
            property alias iconTint: support.colour
            icon: "support_agent_outlined"
            ToolTip.visible: supportHover.hovered
            ToolTip.text: page.model.supportText
            HoverHandler {
                id: supportHover
            }
            onClicked: page.model.openSupport()
        }
    }

    Component {
        id: failureCard
        Rectangle {
            id: card
            objectName: "signInFailureCard"
            readonly property color danger: (Theme.revision, Theme.dangerColor)
            // What the card lies on: the page, or where the page is a gradient its end the link
            // reads less on, under the form's own fill when it has one.
            readonly property color retryGround: {
                let ground = page.look.pageColor;
                for (const end of (page.look.bodyGradient || [])) {
                    if (end.a > 0 && Theme.contrastRatio(page.look.link, end)
                                     < Theme.contrastRatio(page.look.link, ground))
                        ground = end;
                }
                const fill = page.look.cardFill;
                return fill && fill.a > 0 ? Qt.tint(ground, fill) : ground;
            }
            // The retry link, moved as far as it must to read on the card's tint of that ground.
            readonly property color retryInk: (Theme.revision, Theme.readableOn(
                page.look.link, Qt.tint(card.retryGround, card.color), 4.6))
            // In a window this low (the smallest is 400) the card draws tighter, as the form
            // around it does, so that it and the login control share the first screen.
            readonly property bool compact: Window.height > 0 && Window.height < 480
            readonly property real padding: compact ? 8 : 12
            implicitHeight: cardRow.implicitHeight + 2 * padding
            radius: compact ? 10 : 12
            color: Qt.rgba(danger.r, danger.g, danger.b, 0.10)
            border.width: 1
            border.color: Qt.rgba(danger.r, danger.g, danger.b, 0.25)

            RowLayout {
                id: cardRow
                anchors.fill: parent
                anchors.margins: card.padding
                spacing: card.compact ? 8 : 10
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    width: card.compact ? 24 : 32
                    height: width
                    radius: width / 2
                    color: Qt.rgba(card.danger.r, card.danger.g, card.danger.b, 0.15)
                    KitIcon {
                        anchors.centerIn: parent
                        icon: "wifi_off"
                        size: card.compact ? 14 : 18
                        color: card.danger
                    }
                }
                Text {
                    objectName: page.model.failureKey
                    Layout.fillWidth: true
                    text: page.model.failureText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: page.look.textPrimary
                }
                LinkText {
                    objectName: "signInRetry"
                    Layout.alignment: Qt.AlignVCenter
                    leftPadding: card.compact ? 2 : 6
                    color: card.retryInk
                    text: page.model.retryText
                    onActivated: page.model.retry()
                }
            }
        }
    }
}
