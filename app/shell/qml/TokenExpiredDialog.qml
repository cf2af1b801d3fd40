import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The "Login Expired" dialog: a title, one sentence and the one way on, "Login Again". Its
// model is a TokenExpiredDialogModel.
Pane {
    id: dialog

    required property QtObject model

    width: 340
    padding: 20
    // The skin's card and text colours, so the dialog follows the dark theme and a skin that
    // draws dark whatever the theme.
    palette.window: Theme.cardColor
    palette.windowText: Theme.textPrimaryColor
    palette.buttonText: Theme.textPrimaryColor
    // The card in light mode; the page's own background in dark mode.
    background: Rectangle {
        color: dialog.model.darkMode ? Theme.pageBackgroundColor : Theme.cardColor
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Label {
            objectName: "title"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: dialog.model.title
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "content"
            Layout.fillWidth: true
            text: dialog.model.content
            wrapMode: Text.Wrap
        }
        DialogButton {
            objectName: "relogin"
            Layout.alignment: Qt.AlignRight
            highlighted: true
            text: dialog.model.reloginText
            onClicked: dialog.model.relogin()
        }
    }
}
