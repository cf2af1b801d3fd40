import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The active skin's sign-in layout over parts filled the way the sign-in page fills them: the
// kit's fields and links with the catalogue's texts (`texts`), the support action and a notice
// as the state asks, and the button spec loading or ready.
Item {
    id: scene

    required property var texts
    property bool withSupport: true
    property bool withNotice: false
    property bool loading: false
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))

    SignInButtonSpec {
        id: spec
        label: scene.loading ? scene.texts.loadingConfig : scene.texts.login
        action: scene.loading ? null : function() {}
    }

    SkinSignInPage {
        anchors.fill: parent
        parts: SignInPageParts {
            formKey: scene
            languagePicker: Component {
                AppBarIconButton {
                    icon: "language"
                    colour: scene.look.appBarForeground
                }
            }
            supportAction: scene.withSupport ? supportButton : null
            logo: Component {
                AppLogo { size: 66 }
            }
            title: scene.texts.title
            subtitle: scene.texts.subtitle
            emailLabel: Component {
                Text {
                    bottomPadding: 6
                    text: scene.texts.email
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: scene.look.textPrimary
                }
            }
            emailField: Component {
                AuthTextField {
                    prefixIcon: "person_outline"
                    label: scene.texts.email
                }
            }
            passwordLabel: Component {
                Text {
                    bottomPadding: 6
                    text: scene.texts.password
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: scene.look.textPrimary
                }
            }
            passwordField: Component {
                AuthTextField {
                    prefixIcon: "lock_outline"
                    label: scene.texts.password
                    obscured: true
                }
            }
            optionsRow: Component {
                // As the sign-in page lays it out: one line while it fits, else the links go
                // under the remember box.
                GridLayout {
                    id: options
                    readonly property bool stacked: 22 + Math.ceil(rememberMetrics.advanceWidth) + 8
                                                    + Math.ceil(links.implicitWidth) + 4 > width
                    columns: stacked ? 1 : 2
                    columnSpacing: 8
                    rowSpacing: 8
                    TextMetrics {
                        id: rememberMetrics
                        font: rememberText.font
                        text: rememberText.text
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        implicitHeight: Math.max(16, rememberText.implicitHeight)
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 4
                            color: scene.look.accent
                            KitIcon {
                                anchors.centerIn: parent
                                icon: "check"
                                size: 12
                                color: scene.look.onAccent
                            }
                        }
                        Text {
                            id: rememberText
                            x: 22
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 22)
                            text: scene.texts.remember
                            font.pixelSize: 13
                            color: scene.look.textSecondary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    RowLayout {
                        id: links
                        Layout.alignment: options.stacked ? Qt.AlignLeft : Qt.AlignRight
                        spacing: 8
                        Text {
                            text: scene.texts.mailLogin
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: scene.look.link
                        }
                        Text {
                            text: scene.texts.forgot
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: scene.look.link
                        }
                    }
                }
            }
            notice: scene.withNotice ? noticeView : null
            stockLoginButton: Component {
                AuthPrimaryButton {
                    label: spec.label
                    action: spec.action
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
                            text: scene.texts.noAccount
                            font.pixelSize: 13
                            color: scene.look.textSecondary
                        }
                        Text {
                            text: scene.texts.register
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: scene.look.link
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
            property alias iconTint: support.colour
            icon: "support_agent_outlined"
        }
    }
    Component {
        id: noticeView
        Rectangle {
            implicitHeight: noticeText.implicitHeight + 20
            radius: 10
            color: Qt.rgba(0.94, 0.27, 0.27, 0.12)
            Text {
                id: noticeText
                anchors.fill: parent
                anchors.margins: 10
                text: scene.texts.notice
                wrapMode: Text.Wrap
                font.pixelSize: 13
                // A lighter red on a dark card and a deeper one on a light card, to read there.
                color: (Theme.revision, Theme.drawsDark ? "#FCA5A5" : "#B91C1C")
            }
        }
    }
}
